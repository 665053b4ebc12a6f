/*
 * Draws a scene's first camera view with OpenGL, as instanced meshes, static chunks and particles.
 * Create compiles the programs and uploads the primitive meshes once; Render then runs per frame.
 * It builds the draw list, optionally renders a depth map from the light, draws opaque geometry,
 * then transparent batches, then particles, and finally stretches a reduced picture onto the
 * caller's framebuffer if one was used. The shadow and main passes share the batch and chunk
 * drawing code and the chunk buffers, so a chunk uploaded by one is ready for the other. A current
 * context with loaded entry points is needed throughout.
 */
#include "engine/render/gl/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShadowView.h"
#include "engine/render/gl/BoxFaceShader.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/Shaders.h"

namespace engine::render {
namespace {

constexpr GLsizei kInstanceStride = sizeof(MeshInstance);
constexpr GLsizei kParticleStride = sizeof(ParticleInstance);
// 52 bytes are three rows of four floats (48) plus a four-byte colour; 20 are four floats plus a
// four-byte colour. The attribute strides below depend on there being no padding.
static_assert(sizeof(MeshInstance) == 52 && sizeof(ParticleInstance) == 20, "instance records are packed");
constexpr int kShadowTextureUnit = 1;  // unit 0 stays the GUI's
// A unit of its own lets the reduced picture be bound without disturbing the textures on units 0
// and 1.
constexpr int kViewTextureUnit = 2;

// Slope-scaled depth offset of the shadow map's casters, with the normal offset of the lookups
// (in map texels) and a constant bias (in texels of the world's depth): together they keep lit faces
// free of self-shadowing stripes while shadows still meet their casters.
constexpr float kShadowSlopeOffset = 1.5f, kShadowUnitsOffset = 2.0f;
constexpr float kShadowNormalOffsetTexels = 1.5f, kShadowDepthBiasTexels = 0.5f;
constexpr float kShadowFadeShare = 0.2f;  // of the shadow distance, fading out towards its end

// With a buffer bound, GL takes the pointer argument of attribute calls as a byte offset into that
// buffer, hence the cast.
const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// Grows a stream buffer when needed and replaces its contents (the old storage is orphaned, so
// the driver never waits for a draw that still reads it).
void Upload(unsigned buffer, size_t& capacity, const void* data, size_t bytes) {
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    // Half as much again is reserved: 1000 bytes into a smaller buffer give a capacity of 1500, so
    // modest growth in later frames needs no larger allocation. The capacity never shrinks.
    if (bytes > capacity) capacity = bytes + bytes / 2;
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    // With no data the buffer is still orphaned, but nothing is copied.
    if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

// Returns null when Build fails. The half-built renderer is then destroyed here, so the destructor
// also has to cope with one whose meshes were never created.
std::unique_ptr<Renderer> Renderer::Create(RendererOptions options, std::string* error) {
    std::unique_ptr<Renderer> renderer(new Renderer(options));
    if (!renderer->Build(error)) return nullptr;
    return renderer;
}

Renderer::Renderer(RendererOptions opts) : options(opts) {}

bool Renderer::Build(std::string* error) {
    // Must come before any GL call, because calling through a null entry point would crash.
    if (!gl::Loaded()) {
        if (error) *error = "OpenGL functions are not loaded";
        return false;
    }
    const GlslDialect dialect = ShaderProgram::CurrentDialect();
    std::string log;
    const std::string withShadows = "#define SHADOWS\n";
    const std::string faceVertex = BoxFaceVertexShader();
    // The chain stops at the first program that fails, leaving its message in the log. Mesh and
    // face programs exist in two variants, with and without SHADOWS, and Render picks one pair per
    // frame. The face vertex source also serves the shadow pass, there without the define, since
    // that pass writes the map and does not read it.
    if (!meshProgram_.Build(withShadows + shaders::kMeshVertex, withShadows + shaders::kMeshFragment, dialect,
                            &log) ||
        !faceProgram_.Build(withShadows + faceVertex, withShadows + shaders::kMeshFragment, dialect, &log) ||
        !plainMeshProgram_.Build(shaders::kMeshVertex, shaders::kMeshFragment, dialect, &log) ||
        !plainFaceProgram_.Build(faceVertex, shaders::kMeshFragment, dialect, &log) ||
        !particleProgram_.Build(shaders::kParticleVertex, shaders::kParticleFragment, dialect, &log) ||
        !shadowProgram_.Build(shaders::kShadowVertex, shaders::kShadowFragment, dialect, &log) ||
        !shadowFaceProgram_.Build(faceVertex, shaders::kShadowFragment, dialect, &log) ||
        !stretchProgram_.Build(shaders::kStretchVertex, shaders::kStretchFragment, dialect, &log)) {
        if (error) *error = "shader build failed: " + log;
        return false;
    }
    // Sampler units are stored in the program, so setting them once is enough. The program must be
    // current while its uniform is set.
    for (const ShaderProgram* program : {&meshProgram_, &faceProgram_}) {
        program->Use();
        gl::Uniform1i(program->Uniform("uShadowMap"), kShadowTextureUnit);
    }
    stretchProgram_.Use();
    gl::Uniform1i(stretchProgram_.Uniform("uView"), kViewTextureUnit);
    gl::UseProgram(0);
    // Only names are made here; storage comes with the first Upload.
    gl::GenBuffers(1, &instanceBuffer_);
    gl::GenBuffers(1, &shadowInstanceBuffer_);
    gl::GenBuffers(1, &particleBuffer_);
    CreateMeshes();
    return true;
}

Renderer::~Renderer() {
    // Without loaded entry points the delete calls below would go through null pointers. The
    // context that owns the objects has to be current here.
    if (!gl::Loaded()) return;
    for (auto* set : {&meshes_, &coarseMeshes_})
        for (GpuMesh& m : *set) {
            gl::DeleteVertexArrays(1, &m.vao);
            gl::DeleteBuffers(1, &m.vertices);
            gl::DeleteBuffers(1, &m.indices);
        }
    gl::DeleteVertexArrays(1, &particleVao_);
    gl::DeleteVertexArrays(1, &faceVao_);
    gl::DeleteBuffers(1, &cornerBuffer_);
    gl::DeleteBuffers(1, &particleBuffer_);
    gl::DeleteBuffers(1, &instanceBuffer_);
    gl::DeleteBuffers(1, &shadowInstanceBuffer_);
    // The shadow and view objects are created on first use and may not exist; GL ignores the name
    // 0 in delete calls.
    gl::DeleteFramebuffers(1, &shadowFramebuffer_);
    gl::DeleteTextures(1, &shadowTexture_);
    gl::DeleteFramebuffers(1, &viewFramebuffer_);
    gl::DeleteTextures(1, &viewColor_);
    gl::DeleteRenderbuffers(1, &viewDepth_);
    gl::DeleteVertexArrays(1, &stretchVao_);
    for (auto& [id, gpu] : chunkBuffers_)
        gl::DeleteBuffers(1, &gpu.buffer);
}

// Uploads the primitive meshes and prepares the vertex arrays. Attributes 0 and 1 hold per-vertex
// data that stays fixed, while 2 to 5 are enabled per instance and get their pointers later, from
// BindInstanceAttributes.
void Renderer::CreateMeshes() {
    // One loop fills both sets, the full meshes first and the coarse ones after. If there were 5
    // kinds, k = 7 would be the coarse mesh of kind 2.
    for (int k = 0; k < 2 * kPrimitiveMeshCount; ++k) {
        const bool coarse = k >= kPrimitiveMeshCount;
        const auto kind = static_cast<PrimitiveMesh>(k % kPrimitiveMeshCount);
        const MeshData& data = coarse ? MeshData::CoarsePrimitive(kind) : MeshData::Primitive(kind);
        std::vector<float> interleaved;
        interleaved.reserve(data.vertexCount() * 6);
        for (size_t i = 0; i < data.vertexCount(); ++i) {
            const Vector3& p = data.positions[i];
            const Vector3& n = data.normals[i];
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        GpuMesh& m = (coarse ? coarseMeshes_ : meshes_)[static_cast<size_t>(kind)];
        m.indexCount = static_cast<int>(data.indices.size());
        m.vertexCount = static_cast<int>(data.vertexCount());
        gl::GenVertexArrays(1, &m.vao);
        gl::BindVertexArray(m.vao);
        gl::GenBuffers(1, &m.vertices);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vertices);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                       interleaved.data(), GL_STATIC_DRAW);
        gl::EnableVertexAttribArray(0);
        // Six floats make a 24-byte vertex: the position starts at byte 0 and the normal at byte
        // 12.
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), Offset(0));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), Offset(3 * sizeof(float)));
        gl::GenBuffers(1, &m.indices);
        // The index buffer binding is recorded in the bound vertex array, so this has to happen
        // while m.vao is current. The draw calls rely on it and pass a null index pointer.
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)), data.indices.data(),
                       GL_STATIC_DRAW);
        for (GLuint a = 2; a <= 5; ++a) {
            gl::EnableVertexAttribArray(a);
            // A divisor of 1 advances the attribute once per instance instead of once per vertex.
            gl::VertexAttribDivisor(a, 1);
        }
    }

    // Attributes 0 and 1 stay off here, because the face shader takes corners and normals from its
    // own constants.
    gl::GenVertexArrays(1, &faceVao_);
    gl::BindVertexArray(faceVao_);
    for (GLuint a = 2; a <= 5; ++a) {
        gl::EnableVertexAttribArray(a);
        gl::VertexAttribDivisor(a, 1);
    }

    // In strip order: lower left, lower right, upper left, upper right. Four vertices thus give
    // the two triangles of a unit square centred on the particle.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    gl::GenVertexArrays(1, &particleVao_);
    gl::BindVertexArray(particleVao_);
    gl::GenBuffers(1, &cornerBuffer_);
    gl::BindBuffer(GL_ARRAY_BUFFER, cornerBuffer_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
    // Particle instance data uses slots 1 and 2; DrawParticles sets their pointers for each batch.
    for (GLuint a = 1; a <= 2; ++a) {
        gl::EnableVertexAttribArray(a);
        gl::VertexAttribDivisor(a, 1);
    }
    // Unbinding keeps later index buffer bindings from altering the last vertex array.
    gl::BindVertexArray(0);
}

// Changes the vertex array that is currently bound, so the caller must bind the right one first.
// With 52-byte records, instance 10 starts at byte 520.
void Renderer::BindInstanceAttributes(unsigned buffer, size_t firstInstance) const {
    // OpenGL ES 3.0 has no base-instance draws, so each batch points the attributes at its slice.
    const size_t base = firstInstance * kInstanceStride;
    // VertexAttribPointer captures whichever buffer is bound at the time of the call, so this has
    // to come first.
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, row0)));
    gl::VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, row1)));
    gl::VertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, row2)));
    // Normalised bytes reach the shader as 0 to 1. The face shader multiplies alpha by 255 again
    // to recover the face number.
    gl::VertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, color)));
}

// Draws either the opaque or the transparent batches of a list, in list order. The buffer must
// already hold that list's instances, since each batch names its records by position.
void Renderer::DrawBatches(const DrawList& list, const MeshSet& meshes, unsigned buffer, bool transparent,
                           PassCounts& counts) {
    for (const DrawBatch& batch : list.batches()) {
        if (batch.transparent != transparent) continue;
        const GpuMesh& m = meshes[static_cast<size_t>(batch.mesh)];
        gl::BindVertexArray(m.vao);
        if (options.instancing) {
            BindInstanceAttributes(buffer, batch.first);
            gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                      static_cast<GLsizei>(batch.count));
            ++counts.drawCalls;
        } else {
            // Without instancing, each record gets its own call of one instance, still through the
            // instanced entry point because the attributes advance per instance. A batch of 100
            // then counts as 100 draw calls instead of 1; the instance and vertex counts stay the
            // same.
            for (uint32_t i = 0; i < batch.count; ++i) {
                BindInstanceAttributes(buffer, batch.first + i);
                gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
                ++counts.drawCalls;
            }
        }
        counts.instances += batch.count;
        counts.vertices += static_cast<size_t>(m.vertexCount) * batch.count;
    }
}

// Draws the chunks of a list from GPU buffers that persist between frames. Looping over the chunks
// once per program means each program is switched to only once per pass.
void Renderer::DrawStaticChunks(const DrawList& list, const ShaderProgram& faceProgram,
                                const ShaderProgram& meshProgram, const MeshSet& meshes, PassCounts& counts) {
    // Upload what changed, then every face slice with the face program, then the whole meshes.
    for (const StaticDraw& draw : list.staticChunks()) {
        const StaticChunk& chunk = *draw.chunk;
        // An unknown id gets a new entry here, which the later loops then find again.
        GpuChunk& gpu = chunkBuffers_[chunk.id];
        if (!gpu.buffer) gl::GenBuffers(1, &gpu.buffer);
        // Data is sent only for a new chunk or a changed version. When the shadow pass has already
        // uploaded a chunk, the main pass finds the same version and skips it.
        if (!gpu.uploaded || gpu.version != chunk.version) {
            gl::BindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
            gl::BufferData(GL_ARRAY_BUFFER,
                           static_cast<GLsizeiptr>(chunk.instances.size() * sizeof(MeshInstance)),
                           chunk.instances.data(), GL_STATIC_DRAW);
            gpu.version = chunk.version;
            gpu.uploaded = true;
            ++stats_.staticChunksUploaded;
        }
        ++counts.chunks;
    }
    constexpr int kFaceVertices = 6;  // two triangles per face of the box mesh
    faceProgram.Use();
    gl::BindVertexArray(faceVao_);
    for (const StaticDraw& draw : list.staticChunks()) {
        const GpuChunk& gpu = chunkBuffers_[draw.chunk->id];
        for (int d = 0; d < kBoxFaceCount; ++d) {
            // Bit d stands for face direction d: a mask of binary 000101 draws slices 0 and 2 and
            // leaves out the others.
            if (!(draw.faceMask & (1u << d))) continue;
            const FaceSlice& slice = draw.chunk->faces[static_cast<size_t>(d)];
            BindInstanceAttributes(gpu.buffer, slice.first);
            // No index buffer is involved. gl_VertexID runs from 0 to 5 for every instance, and
            // the shader looks up the corner from it and the face number.
            gl::DrawArraysInstanced(GL_TRIANGLES, 0, kFaceVertices, static_cast<GLsizei>(slice.count));
            ++counts.drawCalls;
            counts.faces += slice.count;
            // Counts a face's four corners, not the six shader vertices: 100 faces add 400.
            counts.vertices += 4u * slice.count;
        }
    }
    meshProgram.Use();
    for (const StaticDraw& draw : list.staticChunks()) {
        const GpuChunk& gpu = chunkBuffers_[draw.chunk->id];
        for (int k = 0; k < kPrimitiveMeshCount; ++k) {
            const InstanceSlice& slice = draw.chunk->meshes[static_cast<size_t>(k)];
            // Most chunks need not contain every primitive kind, so empty slices cost neither a
            // bind nor a draw call.
            if (slice.count == 0) continue;
            const GpuMesh& m = meshes[static_cast<size_t>(k)];
            gl::BindVertexArray(m.vao);
            BindInstanceAttributes(gpu.buffer, slice.first);
            gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                      static_cast<GLsizei>(slice.count));
            ++counts.drawCalls;
            counts.instances += slice.count;
            counts.vertices += static_cast<size_t>(m.vertexCount) * slice.count;
        }
    }
}

// Makes the depth texture and its framebuffer ready at the wanted size. A true result means
// shadowTextureSize_ holds the size really in use, which can differ from the one asked for.
bool Renderer::EnsureShadowMap(int size) {
    if (shadowMapFailed_) return false;
    GLint largest = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // A request for 20000 on a context limited to 16384 becomes 16384. Clamping before the
    // comparison below keeps such a request from allocating the texture again every frame.
    size = std::clamp(size, 16, std::max<GLint>(largest, 16));
    if (shadowTexture_ && shadowTextureSize_ == size) return true;
    if (!shadowTexture_) gl::GenTextures(1, &shadowTexture_);
    if (!shadowFramebuffer_) gl::GenFramebuffers(1, &shadowFramebuffer_);
    // Working on the shadow unit leaves the texture bound to unit 0 alone.
    gl::ActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
    gl::BindTexture(GL_TEXTURE_2D, shadowTexture_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                   nullptr);
    // Filtered comparisons: each lookup blends the results of the four nearest texels.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lookups return the outcome of a depth comparison instead of the stored depth: a reference at
    // or nearer than the stored value passes, which means lit.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::ActiveTexture(GL_TEXTURE0);

    // The caller's framebuffer is remembered and bound again before the status is examined, so
    // success and failure both leave it in place.
    GLint previous = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so colour output is switched off. This setting belongs to the
    // framebuffer object and must be made while it is bound.
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning(
            "shadows off: this OpenGL context cannot draw into a depth texture (framebuffer status " +
            std::to_string(status) + ")");
        // Remembering the failure stops further attempts, so the warning appears once and not
        // every frame.
        shadowMapFailed_ = true;
        return false;
    }
    shadowTextureSize_ = size;
    return true;
}

// Renders the light's depth map and fills in what the main pass needs to read it. On false, the
// shadow values are left untouched. On true, the given framebuffer is bound, but the viewport is
// still that of the map.
bool Renderer::DrawShadowMap(const RenderList& list, const Camera& camera, const Light& light,
                             unsigned framebuffer, ShadowUniforms& shadow) {
    if (!EnsureShadowMap(options.shadowMapSize)) return false;
    const Transform& eye = camera.transform();
    const ShadowView::CameraView view{eye.position(),  eye.rotation(),       camera.fieldOfView,
                                      camera.aspect(), camera.nearClipPlane, camera.farClipPlane};
    // Fitted to the texture's real size, not the requested one, so that the texel size used below
    // matches the map.
    const ShadowView fit = ShadowView::Fit(view, light.direction(), light.shadowDistance, shadowTextureSize_);
    shadowList_.useStaticGroups = options.staticGroups;
    shadowList_.BuildCasters(list, fit.viewProjection, light.direction());
    const auto& instances = shadowList_.instances();
    Upload(shadowInstanceBuffer_, shadowInstanceCapacity_, instances.data(),
           instances.size() * sizeof(MeshInstance));

    PassCounts counts;
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    gl::Viewport(0, 0, shadowTextureSize_, shadowTextureSize_);
    // Clear obeys the depth mask; with writes off the old map would survive.
    gl::DepthMask(GL_TRUE);
    gl::ClearDepthf(1.0f);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    // Only the faces turned towards the sun: the nearest surface of a closed shape is one of them,
    // so the map is the same as with both sides, for half the work. (The light's view is
    // left-handed like the camera's, so those faces are clockwise in it too.) A one-sided plane or
    // quad turned away from the sun casts nothing.
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);
    gl::Disable(GL_BLEND);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(kShadowSlopeOffset, kShadowUnitsOffset);
    for (const ShaderProgram* program : {&shadowFaceProgram_, &shadowProgram_}) {
        program->Use();
        gl::UniformMatrix4fv(program->Uniform("uViewProjection"), 1, GL_FALSE, &fit.viewProjection[0][0]);
    }
    // Only opaque batches are drawn into the map, so transparent ones cast no shadow. Coarse
    // meshes stand in for the full ones.
    DrawBatches(shadowList_, coarseMeshes_, shadowInstanceBuffer_, false, counts);
    DrawStaticChunks(shadowList_, shadowFaceProgram_, shadowProgram_, coarseMeshes_, counts);
    // Left on, the offset would also shift the depths of the main pass.
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    stats_.shadowDrawCalls = counts.drawCalls;
    stats_.shadowCasters = counts.instances + counts.faces;
    // Clip space (-1 … 1) to texture space (0 … 1).
    const Matrix4x4 toTexture(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    // Read from right to left: world to light clip space, then to texture space. Depth is remapped
    // too, as the map stores 0 to 1: a clip depth of -0.2 becomes 0.4.
    shadow.matrix = toTexture * fit.viewProjection;
    shadow.strength = std::clamp(light.shadowStrength, 0.0f, 1.0f);
    // A texel 0.05 world units wide moves the lookup 0.075 units along the normal.
    shadow.normalOffset = fit.texelSize * kShadowNormalOffsetTexels;
    // Dividing by the depth range turns world units into the map's 0 to 1 depth: 0.05 * 0.5 / 100
    // gives 0.00025.
    shadow.depthBias = fit.texelSize * kShadowDepthBiasTexels / fit.depthRange;
    const Vector3 forward = camera.forward();
    // The plane yields the distance in front of the camera. For an eye at z = 10 looking along +Z,
    // w is -10, and a point at z = 25 gets 15.
    shadow.depthPlane = Vector4(forward, -glm::dot(forward, eye.position()));
    // A shadow distance of 50 within the far plane fades over the last 10 units, starting at 40.
    // The lower bound on the length keeps its reciprocal finite in SetLightUniforms.
    const float end = std::min(light.shadowDistance, camera.farClipPlane);
    shadow.fadeLength = std::max(end * kShadowFadeShare, 1e-3f);
    shadow.fadeStart = end - shadow.fadeLength;
    return true;
}

// Prepares the reduced colour and depth pictures. The names are created once; a new size only
// replaces their storage. False tells Render to draw at full size instead.
bool Renderer::EnsureViewTarget(int width, int height) {
    if (viewTargetFailed_) return false;
    if (viewFramebuffer_ && viewTargetWidth_ == width && viewTargetHeight_ == height) return true;
    if (!viewFramebuffer_) {
        gl::GenFramebuffers(1, &viewFramebuffer_);
        gl::GenTextures(1, &viewColor_);
        gl::GenRenderbuffers(1, &viewDepth_);
        gl::GenVertexArrays(1, &stretchVao_);  // no attributes: the stretch makes its own corners
    }
    gl::ActiveTexture(GL_TEXTURE0 + kViewTextureUnit);
    gl::BindTexture(GL_TEXTURE_2D, viewColor_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Linear filtering blends neighbouring pixels when the small picture is stretched; clamping
    // keeps opposite edges from mixing.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindRenderbuffer(GL_RENDERBUFFER, viewDepth_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, 0);

    // As for the shadow map, the framebuffer found here is restored whether or not the new one is
    // complete.
    GLint previous = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl::BindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, viewColor_, 0);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, viewDepth_);
    const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning(
            "the 3D view is drawn at full size: this OpenGL context cannot draw into a smaller "
            "picture (framebuffer status " +
            std::to_string(status) + ")");
        viewTargetFailed_ = true;
        return false;
    }
    // The size is recorded only after the completeness check, so the early return above applies
    // only to a target that works.
    viewTargetWidth_ = width;
    viewTargetHeight_ = height;
    return true;
}

// Frees the buffers of chunks whose ids the draw list no longer reports as live. Render calls it
// after both passes have used the buffers.
void Renderer::DropUnusedChunkBuffers() {
    if (chunkBuffers_.empty()) return;
    std::vector<uint64_t> live = drawList_.liveChunkIds();
    // Sorted because binary_search needs ordered input.
    std::sort(live.begin(), live.end());
    for (auto it = chunkBuffers_.begin(); it != chunkBuffers_.end();) {
        if (std::binary_search(live.begin(), live.end(), it->first)) {
            ++it;
            continue;
        }
        gl::DeleteBuffers(1, &it->second.buffer);
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = chunkBuffers_.erase(it);
    }
}

// Draws camera-facing squares spanned by the given right and up vectors. Depth state and culling
// are the caller's business; only the blend function is set here.
void Renderer::DrawParticles(const Matrix4x4& viewProjection, const Vector3& right, const Vector3& up) {
    const auto& instances = drawList_.particleInstances();
    if (instances.empty()) return;
    Upload(particleBuffer_, particleCapacity_, instances.data(), instances.size() * sizeof(ParticleInstance));
    particleProgram_.Use();
    gl::UniformMatrix4fv(particleProgram_.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    gl::Uniform3f(particleProgram_.Uniform("uCameraRight"), right.x, right.y, right.z);
    gl::Uniform3f(particleProgram_.Uniform("uCameraUp"), up.x, up.y, up.z);
    gl::BindVertexArray(particleVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    for (const ParticleBatch& batch : drawList_.particleBatches()) {
        // With 20-byte records, a batch starting at particle 50 begins at byte 1000.
        const size_t base = batch.first * static_cast<size_t>(kParticleStride);
        gl::VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kParticleStride, Offset(base));
        gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kParticleStride,
                                Offset(base + offsetof(ParticleInstance, color)));
        // The shader premultiplies alpha.
        gl::BlendFunc(GL_ONE, batch.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        gl::DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(batch.count));
        ++stats_.drawCalls;
        stats_.particlesDrawn += batch.count;
    }
}

// Sets the per-frame uniforms of one program and leaves that program current, so the drawing code
// has to select its own program again.
void Renderer::SetLightUniforms(const ShaderProgram& program, const Light* light,
                                const Matrix4x4& viewProjection, const ShadowUniforms& shadow) const {
    program.Use();
    gl::UniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    if (light) {
        // The light's direction points away from it; the shader is given the opposite vector.
        const Vector3 toLight = -light->direction();
        const float k = light->intensity;
        gl::Uniform3f(program.Uniform("uToLight"), toLight.x, toLight.y, toLight.z);
        gl::Uniform3f(program.Uniform("uLightColor"), light->color.r * k, light->color.g * k,
                      light->color.b * k);
        gl::Uniform3f(program.Uniform("uAmbient"), light->ambientColor.r, light->ambientColor.g,
                      light->ambientColor.b);
    }
    // Without a light, the colour and direction uniforms keep their earlier values and this flag
    // is 0.
    gl::Uniform1f(program.Uniform("uLit"), light ? 1.0f : 0.0f);
    if (shadow.strength <= 0) return;  // drawn with the programs that have no shadow lookups
    gl::Uniform2f(program.Uniform("uShadow"), shadow.strength, shadow.depthBias);
    gl::UniformMatrix4fv(program.Uniform("uShadowMatrix"), 1, GL_FALSE, &shadow.matrix[0][0]);
    gl::Uniform1f(program.Uniform("uShadowNormalOffset"), shadow.normalOffset);
    gl::Uniform4f(program.Uniform("uDepthPlane"), shadow.depthPlane.x, shadow.depthPlane.y,
                  shadow.depthPlane.z, shadow.depthPlane.w);
    // The fade length is passed as its reciprocal: a length of 10 becomes 0.1.
    gl::Uniform2f(program.Uniform("uShadowFade"), shadow.fadeStart, 1.0f / shadow.fadeLength);
}

// Draws one frame into the framebuffer bound on entry. Screen size, options and scene lists are
// read afresh each time, so changes take effect with the next call.
void Renderer::Render(Scene& scene, float particleSeconds) {
    stats_ = {};
    const int width = Screen::width(), height = Screen::height();
    const RenderList* list = RenderList::Find(scene);
    // Only the first camera in the list is drawn.
    const Camera* camera = list && !list->cameras().empty() ? list->cameras().front() : nullptr;
    // The picture goes wherever the caller pointed the context; the shadow pass draws elsewhere.
    GLint target = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    // A scaled view is drawn into the renderer's own smaller picture, stretched onto the target last.
    unsigned view = static_cast<unsigned>(target);
    int viewWidth = width, viewHeight = height;
    const float scale = std::clamp(options.resolutionScale, 0.25f, 1.0f);
    // Without a camera, at full scale or with an empty screen, drawing goes straight to the
    // target.
    if (camera && scale < 1 && width > 0 && height > 0) {
        // 1280 by 720 at scale 0.5 becomes 640 by 360. The lower bound matters for tiny sizes: one
        // pixel at 0.25 rounds to 0 and is raised to 1.
        const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
        if (EnsureViewTarget(w, h)) {
            view = viewFramebuffer_;
            viewWidth = w;
            viewHeight = h;
        }
    }
    stats_.viewWidth = viewWidth;
    stats_.viewHeight = viewHeight;

    if (camera) {
        drawList_.useStaticGroups = options.staticGroups;
        drawList_.Build(*list, *camera, particleSeconds);
        stats_.objectsConsidered = drawList_.consideredCount();
        stats_.objectsCulled = drawList_.culledCount();
        stats_.staticChunksPrepared = drawList_.chunksPrepared();
    }
    const Light* light = camera && !list->lights().empty() ? list->lights().front() : nullptr;
    ShadowUniforms shadow;
    // DrawShadowMap stands last so that the cheap conditions can rule it out. If it does not run
    // or fails, shadow keeps its initial values and the choice of programs below follows from its
    // strength.
    stats_.shadowsDrawn = light && options.shadows && light->shadows && light->shadowStrength > 0 &&
                          light->shadowDistance > 0 && DrawShadowMap(*list, *camera, *light, view, shadow);

    // Needed even when the shadow pass ran, as the viewport is still the map's; when it did not
    // run, the reduced view has not been bound yet.
    gl::BindFramebuffer(GL_FRAMEBUFFER, view);
    gl::Viewport(0, 0, viewWidth, viewHeight);
    const Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    gl::ClearColor(bg.r, bg.g, bg.b, 1.0f);
    gl::ClearDepthf(1.0f);
    // Writes must be on before the clear, or the old depth values would remain.
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera) {
        // With no camera the picture is just black, and emptying the list drops what an earlier
        // frame had gathered.
        drawList_.Clear();
        return;
    }

    const auto& instances = drawList_.instances();
    Upload(instanceBuffer_, instanceCapacity_, instances.data(), instances.size() * sizeof(MeshInstance));

    const Matrix4x4 viewProjection = camera->viewProjectionMatrix();
    // Both programs of a pair must agree, so that faces and whole meshes are lit alike.
    const bool shadowed = shadow.strength > 0;
    const ShaderProgram& faceProgram = shadowed ? faceProgram_ : plainFaceProgram_;
    const ShaderProgram& meshProgram = shadowed ? meshProgram_ : plainMeshProgram_;
    SetLightUniforms(faceProgram, light, viewProjection, shadow);
    SetLightUniforms(meshProgram, light, viewProjection, shadow);
    if (shadowed) {
        gl::ActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
        gl::BindTexture(GL_TEXTURE_2D, shadowTexture_);
        gl::ActiveTexture(GL_TEXTURE0);
    }

    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    // The world is left-handed (+Z forward) while triangles wind right-handed about their outward
    // normal, so a face turned towards the camera appears clockwise on screen.
    gl::FrontFace(GL_CW);
    gl::Disable(GL_BLEND);
    PassCounts counts;
    // Opaque geometry goes first, filling the depth buffer that hides transparent surfaces and
    // particles behind it.
    DrawBatches(drawList_, meshes_, instanceBuffer_, false, counts);
    DrawStaticChunks(drawList_, faceProgram, meshProgram, meshes_, counts);
    DropUnusedChunkBuffers();

    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are still tested against the opaque depth but write none, so they do
    // not block one another or the particles.
    gl::DepthMask(GL_FALSE);
    DrawBatches(drawList_, meshes_, instanceBuffer_, true, counts);
    // This assignment has to come before DrawParticles and the final stretch, which add their own
    // calls to the same counter.
    stats_.drawCalls = counts.drawCalls;
    stats_.instancesDrawn = counts.instances;
    stats_.verticesSubmitted = counts.vertices;
    stats_.facesDrawn = counts.faces;
    stats_.staticChunksDrawn = counts.chunks;

    // Particles are drawn from both sides, with the depth test still on and depth writes still
    // off.
    gl::Disable(GL_CULL_FACE);
    DrawParticles(viewProjection, camera->transform().right(), camera->transform().up());

    // Depth writes go back on, while blending, depth test and culling are left off for whatever is
    // drawn next.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_DEPTH_TEST);
    gl::BindVertexArray(0);
    if (view != static_cast<unsigned>(target)) {
        // Only colour: what is drawn on top (the GUI) does not test depth.
        gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(target));
        gl::Viewport(0, 0, width, height);
        // A scissor rectangle left on by the caller would cut off part of the stretched picture.
        gl::Disable(GL_SCISSOR_TEST);
        gl::ActiveTexture(GL_TEXTURE0 + kViewTextureUnit);
        gl::BindTexture(GL_TEXTURE_2D, viewColor_);
        gl::ActiveTexture(GL_TEXTURE0);
        stretchProgram_.Use();
        gl::BindVertexArray(stretchVao_);
        // Depth test, blending and culling are already off, so the stretched picture simply
        // replaces the pixels it covers.
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        gl::BindVertexArray(0);
    }
}

}  // namespace engine::render
