/*
 * Turns a scene's draw list into instanced OpenGL calls. Render builds the list, uploads the loose
 * instances into one shared stream buffer and sets the light uniforms; the draw methods then read
 * slices of that buffer or of a static chunk's own buffer. CreateMeshes records the unchanging
 * vertex layout in vertex arrays, and BindInstanceAttributes aims their per-instance part just
 * before a draw. The methods lean on state left by the previous one (the program in use, the bound
 * vertex array, blending and depth writes), so their order matters.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/render/BoxFaceShader.h"
#include "engine/render/Camera.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/Light.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderList.h"
#include "engine/render/Shaders.h"

namespace engine::render {
namespace {

constexpr GLsizei kInstanceStride = sizeof(MeshInstance);
constexpr GLsizei kParticleStride = sizeof(ParticleInstance);
// Three rows of four floats and four colour bytes make 52; four floats and four colour bytes make
// 20. Padding or a new field would change the stride, so the build stops here until the attribute
// setup is looked at again.
static_assert(sizeof(MeshInstance) == 52 && sizeof(ParticleInstance) == 20, "instance records are packed");

// While a buffer is bound to GL_ARRAY_BUFFER, OpenGL reads the pointer argument of an attribute as
// a byte offset into that buffer.
const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// Grows a stream buffer when needed and replaces its contents (the old storage is orphaned, so
// the driver never waits for a draw that still reads it).
void Upload(unsigned buffer, size_t& capacity, const void* data, size_t bytes) {
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    // Half as much again is reserved: 1000 bytes against a capacity of 800 allocate 1500, so a
    // slowly growing scene does not enlarge the buffer every frame. The capacity never shrinks.
    if (bytes > capacity) capacity = bytes + bytes / 2;
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

// Each failure returns with ok_ still false and error_ set, and Render then only clears the
// screen. The chain of builds stops at the first program that fails, before any buffer or vertex
// array is made.
Renderer::Renderer(RendererOptions opts) : options(opts) {
    if (!gl::Loaded()) {
        error_ = "OpenGL functions are not loaded";
        return;
    }
    const GlslDialect dialect = ShaderProgram::CurrentDialect();
    std::string log;
    if (!meshProgram_.Build(shaders::kMeshVertex, shaders::kMeshFragment, dialect, &log) ||
        !faceProgram_.Build(BoxFaceVertexShader(), shaders::kMeshFragment, dialect, &log) ||
        !particleProgram_.Build(shaders::kParticleVertex, shaders::kParticleFragment, dialect, &log)) {
        error_ = "shader build failed: " + log;
        return;
    }
    gl::GenBuffers(1, &instanceBuffer_);
    gl::GenBuffers(1, &particleBuffer_);
    CreateMeshes();
    ok_ = true;
}

// The context that made the objects must still be current. After a failed constructor the names
// are 0, which OpenGL's delete calls ignore.
Renderer::~Renderer() {
    if (!gl::Loaded()) return;
    for (GpuMesh& m : meshes_) {
        gl::DeleteVertexArrays(1, &m.vao);
        gl::DeleteBuffers(1, &m.vertices);
        gl::DeleteBuffers(1, &m.indices);
    }
    gl::DeleteVertexArrays(1, &particleVao_);
    gl::DeleteVertexArrays(1, &faceVao_);
    gl::DeleteBuffers(1, &cornerBuffer_);
    gl::DeleteBuffers(1, &particleBuffer_);
    gl::DeleteBuffers(1, &instanceBuffer_);
    for (auto& [id, gpu] : chunkBuffers_)
        gl::DeleteBuffers(1, &gpu.buffer);
}

// Fills one vertex array per primitive, indexed by the enum's value, plus one for box faces and
// one for particles. Instance attributes are only switched on here; their pointers are set at draw
// time.
void Renderer::CreateMeshes() {
    for (int k = 0; k < kPrimitiveMeshCount; ++k) {
        const MeshData& data = MeshData::Primitive(static_cast<PrimitiveMesh>(k));
        std::vector<float> interleaved;
        interleaved.reserve(data.vertexCount() * 6);
        for (size_t i = 0; i < data.vertexCount(); ++i) {
            const Vector3& p = data.positions[i];
            const Vector3& n = data.normals[i];
            // Six floats per vertex: the position at byte 0 and the normal at byte 12, in a stride
            // of 24.
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        GpuMesh& m = meshes_[static_cast<size_t>(k)];
        m.indexCount = static_cast<int>(data.indices.size());
        m.vertexCount = static_cast<int>(data.vertexCount());
        gl::GenVertexArrays(1, &m.vao);
        gl::BindVertexArray(m.vao);
        gl::GenBuffers(1, &m.vertices);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vertices);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                       interleaved.data(), GL_STATIC_DRAW);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), Offset(0));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), Offset(3 * sizeof(float)));
        gl::GenBuffers(1, &m.indices);
        // The index buffer binding is stored in the bound vertex array, so this must happen while
        // m.vao is bound. Drawing later needs only the vertex array.
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        // 16-bit indices match the GL_UNSIGNED_SHORT of the draw calls, so a primitive can address
        // at most 65536 vertices.
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)), data.indices.data(),
                       GL_STATIC_DRAW);
        for (GLuint a = 2; a <= 5; ++a) {
            gl::EnableVertexAttribArray(a);
            // A divisor of 1 advances the attribute once per instance instead of once per vertex.
            gl::VertexAttribDivisor(a, 1);
        }
    }

    gl::GenVertexArrays(1, &faceVao_);
    gl::BindVertexArray(faceVao_);
    for (GLuint a = 2; a <= 5; ++a) {
        gl::EnableVertexAttribArray(a);
        gl::VertexAttribDivisor(a, 1);
    }

    // Corners in triangle strip order (lower left, lower right, upper left, upper right), so four
    // vertices make the square that DrawParticles draws.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    gl::GenVertexArrays(1, &particleVao_);
    gl::BindVertexArray(particleVao_);
    gl::GenBuffers(1, &cornerBuffer_);
    gl::BindBuffer(GL_ARRAY_BUFFER, cornerBuffer_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
    for (GLuint a = 1; a <= 2; ++a) {
        gl::EnableVertexAttribArray(a);
        gl::VertexAttribDivisor(a, 1);
    }
    // Unbinding keeps a later index buffer or attribute call from changing the particle vertex
    // array by accident.
    gl::BindVertexArray(0);
}

// The pointers are stored in the vertex array bound at the time, so the caller binds that first.
// Instance 10 starts at byte 520.
void Renderer::BindInstanceAttributes(unsigned buffer, size_t firstInstance) const {
    // OpenGL ES 3.0 has no base-instance draws, so each batch points the attributes at its slice.
    const size_t base = firstInstance * kInstanceStride;
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, row0)));
    gl::VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, row1)));
    gl::VertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, row2)));
    // Normalised bytes: 255 reaches the shader as 1.0.
    gl::VertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, kInstanceStride,
                            Offset(base + offsetof(MeshInstance, color)));
}

// Draws the batches of one kind in the order of the draw list, with the program that is already in
// use. All of them read the instance buffer that Render filled beforehand.
void Renderer::DrawBatches(bool transparent) {
    for (const DrawBatch& batch : drawList_.batches()) {
        if (batch.transparent != transparent) continue;
        const GpuMesh& m = meshes_[static_cast<size_t>(batch.mesh)];
        gl::BindVertexArray(m.vao);
        if (options.instancing) {
            BindInstanceAttributes(instanceBuffer_, batch.first);
            gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                      static_cast<GLsizei>(batch.count));
            ++stats_.drawCalls;
        } else {
            // Same instances in the same order, but the attributes move on by one record per draw
            // call.
            for (uint32_t i = 0; i < batch.count; ++i) {
                BindInstanceAttributes(instanceBuffer_, batch.first + i);
                gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
                ++stats_.drawCalls;
            }
        }
        stats_.instancesDrawn += batch.count;
        stats_.verticesSubmitted += static_cast<size_t>(m.vertexCount) * batch.count;
    }
}

// Going over the chunks three times keeps program changes to two per frame, however many chunks
// there are. It ends with the mesh program in use, which the blended batches drawn afterwards rely
// on.
void Renderer::DrawStaticChunks() {
    // Upload what changed, then every face slice with the face program, then the whole meshes.
    for (const StaticDraw& draw : drawList_.staticChunks()) {
        const StaticChunk& chunk = *draw.chunk;
        GpuChunk& gpu = chunkBuffers_[chunk.id];
        if (!gpu.buffer) gl::GenBuffers(1, &gpu.buffer);
        // The uploaded flag tells a fresh entry, whose version is 0, from a buffer that really
        // holds version 0.
        if (!gpu.uploaded || gpu.version != chunk.version) {
            gl::BindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
            gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(chunk.instances.size() * sizeof(MeshInstance)),
                           chunk.instances.data(), GL_STATIC_DRAW);
            gpu.version = chunk.version;
            gpu.uploaded = true;
            ++stats_.staticChunksUploaded;
        }
        ++stats_.staticChunksDrawn;
    }
    constexpr int kFaceVertices = 6;  // two triangles per face of the box mesh
    faceProgram_.Use();
    gl::BindVertexArray(faceVao_);
    for (const StaticDraw& draw : drawList_.staticChunks()) {
        const GpuChunk& gpu = chunkBuffers_[draw.chunk->id];
        for (int d = 0; d < kBoxFaceCount; ++d) {
            // Bit d stands for face direction d: a mask of 5 draws slices 0 and 2 and skips the
            // others.
            if (!(draw.faceMask & (1u << d))) continue;
            const FaceSlice& slice = draw.chunk->faces[static_cast<size_t>(d)];
            // Face slices and whole-mesh slices share the chunk's one buffer; first counts records
            // from its start.
            BindInstanceAttributes(gpu.buffer, slice.first);
            gl::DrawArraysInstanced(GL_TRIANGLES, 0, kFaceVertices, static_cast<GLsizei>(slice.count));
            ++stats_.drawCalls;
            stats_.facesDrawn += slice.count;
            // Counts a face's four corners, not the six vertices of its two triangles: 10 faces
            // add 40.
            stats_.verticesSubmitted += 4u * slice.count;
        }
    }
    meshProgram_.Use();
    for (const StaticDraw& draw : drawList_.staticChunks()) {
        const GpuChunk& gpu = chunkBuffers_[draw.chunk->id];
        for (int k = 0; k < kPrimitiveMeshCount; ++k) {
            const InstanceSlice& slice = draw.chunk->meshes[static_cast<size_t>(k)];
            // An empty slice is left out before the vertex array is bound, so it costs no call.
            if (slice.count == 0) continue;
            const GpuMesh& m = meshes_[static_cast<size_t>(k)];
            gl::BindVertexArray(m.vao);
            BindInstanceAttributes(gpu.buffer, slice.first);
            gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                      static_cast<GLsizei>(slice.count));
            ++stats_.drawCalls;
            stats_.instancesDrawn += slice.count;
            stats_.verticesSubmitted += static_cast<size_t>(m.vertexCount) * slice.count;
        }
    }
}

// Frees the buffers of chunks whose id the draw list no longer reports as live; without this they
// would pile up as groups come and go. Sorting a copy of the ids lets each buffer be looked up by
// binary search.
void Renderer::DropUnusedChunkBuffers() {
    if (chunkBuffers_.empty()) return;
    std::vector<uint64_t> live = drawList_.liveChunkIds();
    std::sort(live.begin(), live.end());
    for (auto it = chunkBuffers_.begin(); it != chunkBuffers_.end();) {
        if (std::binary_search(live.begin(), live.end(), it->first)) {
            ++it;
            continue;
        }
        gl::DeleteBuffers(1, &it->second.buffer);
        // erase returns the next entry, so the loop must not advance the iterator itself here.
        it = chunkBuffers_.erase(it);
    }
}

// Expects blending on and depth writes off, as Render leaves them. All batches are uploaded
// together, then each is drawn from its own slice with its own blend function.
void Renderer::DrawParticles(const Matrix4x4& viewProjection, const Vector3& right, const Vector3& up) {
    const auto& instances = drawList_.particleInstances();
    if (instances.empty()) return;
    Upload(particleBuffer_, particleCapacity_, instances.data(), instances.size() * sizeof(ParticleInstance));
    particleProgram_.Use();
    // The matrix is passed untransposed, so OpenGL takes its first four floats as the first
    // column.
    gl::UniformMatrix4fv(particleProgram_.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    gl::Uniform3f(particleProgram_.Uniform("uCameraRight"), right.x, right.y, right.z);
    gl::Uniform3f(particleProgram_.Uniform("uCameraUp"), up.x, up.y, up.z);
    gl::BindVertexArray(particleVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    for (const ParticleBatch& batch : drawList_.particleBatches()) {
        const size_t base = batch.first * static_cast<size_t>(kParticleStride);
        // Reads four floats from the very start of the record, so they must stay the first 16
        // bytes of ParticleInstance.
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

void Renderer::SetLightUniforms(const ShaderProgram& program, const Light* light,
                                const Matrix4x4& viewProjection) const {
    // Uniform calls act on the program in use, so it is selected first, and it stays selected on
    // return.
    program.Use();
    gl::UniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    // Without a light only uLit is written, as 0; the other light uniforms keep their earlier
    // values.
    if (light) {
        const Vector3 toLight = -light->direction();
        const float k = light->intensity;
        gl::Uniform3f(program.Uniform("uToLight"), toLight.x, toLight.y, toLight.z);
        // Intensity scales the direct colour only: 0.5 at intensity 2 arrives as 1.0, while the
        // ambient colour is passed as it is.
        gl::Uniform3f(program.Uniform("uLightColor"), light->color.r * k, light->color.g * k, light->color.b * k);
        gl::Uniform3f(program.Uniform("uAmbient"), light->ambientColor.r, light->ambientColor.g,
                      light->ambientColor.b);
    }
    gl::Uniform1f(program.Uniform("uLit"), light ? 1.0f : 0.0f);
}

void Renderer::Render(Scene& scene, float particleSeconds) {
    // Reset before the early return below, so a frame without a camera reports zeros and not the
    // last frame's counts.
    stats_ = {};
    const int width = Screen::width(), height = Screen::height();
    const RenderList* list = RenderList::Find(scene);
    const Camera* camera = list && !list->cameras().empty() ? list->cameras().front() : nullptr;

    gl::Viewport(0, 0, width, height);
    const Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    gl::ClearColor(bg.r, bg.g, bg.b, 1.0f);
    gl::ClearDepthf(1.0f);
    // glClear respects the depth mask, so with depth writes off the depth buffer would keep its
    // old contents.
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ok_ || !camera) {
        // Empties the list so that drawList() does not go on showing an earlier frame's batches.
        drawList_.Clear();
        return;
    }

    // Copied every frame, so the public option can be switched between frames.
    drawList_.useStaticGroups = options.staticGroups;
    drawList_.Build(*list, *camera, particleSeconds);
    stats_.objectsConsidered = drawList_.consideredCount();
    stats_.objectsCulled = drawList_.culledCount();
    stats_.staticChunksPrepared = drawList_.chunksPrepared();
    const auto& instances = drawList_.instances();
    // One upload serves both the opaque and the blended pass, which pick their batches out of the
    // same buffer.
    Upload(instanceBuffer_, instanceCapacity_, instances.data(), instances.size() * sizeof(MeshInstance));

    const Matrix4x4 viewProjection = camera->viewProjectionMatrix();
    const Light* light = list->lights().empty() ? nullptr : list->lights().front();
    SetLightUniforms(faceProgram_, light, viewProjection);
    // Must come after the face program: it leaves the mesh program in use, and DrawBatches does
    // not select one.
    SetLightUniforms(meshProgram_, light, viewProjection);

    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    // The world is left-handed (+Z forward) while triangles wind right-handed about their outward
    // normal, so a face turned towards the camera appears clockwise on screen.
    gl::FrontFace(GL_CW);
    gl::Disable(GL_BLEND);
    // Opaque things go first with depth writes on, so blended ones behind them fail the depth test
    // later.
    DrawBatches(false);
    DrawStaticChunks();
    DropUnusedChunkBuffers();

    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against the opaque depth but write none, so one does not
    // cut out another drawn after it.
    gl::DepthMask(GL_FALSE);
    DrawBatches(true);

    // Particle squares are drawn whichever way their corners wind on screen.
    gl::Disable(GL_CULL_FACE);
    DrawParticles(viewProjection, camera->transform().right(), camera->transform().up());

    // Depth writes, blending, the depth test and the vertex array are put back for whatever draws
    // next in this context.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_DEPTH_TEST);
    gl::BindVertexArray(0);
}

}  // namespace engine::render
