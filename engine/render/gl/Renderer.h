#pragma once
// Draws a scene with its main camera into the current OpenGL framebuffer. Needs a current context
// with gl::Load done; made once per context.
//
// A frame: the sun's shadow map (when the scene's light casts shadows: the opaque batches and the
// chunks of static groups that the light's view of the camera's surroundings holds, depth only),
// then clear to the camera's background, the opaque batches (one instanced call each), the chunks
// of static groups (uploaded once per version, a few instanced calls each), the blended batches,
// then the particles. With no camera the screen is only cleared. At a resolution scale below 1 all of
// this goes into a smaller picture of the renderer's own, which is then stretched onto the target.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/gl/ShaderProgram.h"

namespace engine {
class Scene;
}

namespace engine::render {

class Camera;
class Light;
class RenderList;

struct RenderStats {
    int drawCalls = 0;
    size_t objectsConsidered = 0;  // active mesh renderers
    size_t objectsCulled = 0;      // of those, outside the view
    size_t instancesDrawn = 0;
    size_t verticesSubmitted = 0;  // mesh vertices times instances: the vertex work asked for
    size_t particlesDrawn = 0;
    int viewWidth = 0, viewHeight = 0;  // the size the 3D view was drawn at (before stretching)
    size_t staticChunksDrawn = 0;
    size_t staticChunksPrepared = 0;  // chunks whose instances were rebuilt for this frame
    size_t staticChunksUploaded = 0;
    size_t facesDrawn = 0;  // single box faces drawn for static groups
    // The shadow map's pass (not counted above): its draw calls, and the instances and single box
    // faces drawn into it. Zero when no shadows were drawn.
    int shadowDrawCalls = 0;
    size_t shadowCasters = 0;
    bool shadowsDrawn = false;
};

struct RendererOptions {
    // Off: one draw call per object, for comparison in benchmarks.
    bool instancing = true;
    // Off: the renderers of static groups are drawn one by one like all others, every face of every
    // box (the reference the groups' picture equals), for comparison.
    bool staticGroups = true;
    // Off: no shadow map, whatever the light asks for (for comparison).
    bool shadows = true;
    // Edge of the square shadow map in texels (limited by what the context allows).
    int shadowMapSize = 1024;
    // The 3D view's share of the screen's width and height (0.25 to 1). Below 1 the view is drawn
    // into a picture that much smaller and stretched onto the screen with linear filtering: at 0.5 a
    // quarter of the pixels to shade. Whatever is drawn after Render (the GUI) keeps the screen's
    // own resolution.
    float resolutionScale = 1;
};

class Renderer {
  public:
    // Builds the shaders, buffers and meshes in the current GL context. Nothing when the context
    // cannot (no GL functions loaded, a shader that does not compile), with the reason in `error`.
    static std::unique_ptr<Renderer> Create(RendererOptions options = {}, std::string* error = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `scene` into a viewport of the screen's size (Screen::width() × Screen::height(), the
    // size the camera projects for). Particle effects advance by `particleSeconds`.
    void Render(Scene& scene, float particleSeconds);
    const RenderStats& stats() const { return stats_; }
    const DrawList& drawList() const { return drawList_; }

    RendererOptions options;

  private:
    explicit Renderer(RendererOptions options);
    bool Build(std::string* error);

    struct GpuMesh {
        unsigned vao = 0, vertices = 0, indices = 0;
        int indexCount = 0;
        int vertexCount = 0;
    };
    // What the mesh and face programs need of the sun's shadow map; strength 0 for none.
    struct ShadowUniforms {
        Matrix4x4 matrix{1.0f};  // world → the map's texture coordinates and depth
        float strength = 0;
        float normalOffset = 0;  // world units
        float depthBias = 0;     // in the map's depth units
        Vector4 depthPlane{0};   // the camera's view depth of a world point: dot(xyz, p) + w
        float fadeStart = 0, fadeLength = 1;
    };
    // What one pass drew.
    struct PassCounts {
        int drawCalls = 0;
        size_t instances = 0;
        size_t vertices = 0;
        size_t faces = 0;
        size_t chunks = 0;
    };
    void CreateMeshes();
    void BindInstanceAttributes(unsigned buffer, size_t firstInstance) const;
    using MeshSet = std::array<GpuMesh, kPrimitiveMeshCount>;
    void DrawBatches(const DrawList& list, const MeshSet& meshes, unsigned buffer, bool transparent,
                     PassCounts& counts);
    // The chunks of `list` with `faceProgram` for single box faces and `meshProgram` for whole
    // meshes (the camera's pass or the shadow map's), uploading what changed.
    void DrawStaticChunks(const DrawList& list, const ShaderProgram& faceProgram,
                          const ShaderProgram& meshProgram, const MeshSet& meshes, PassCounts& counts);
    // Makes (or remakes at another size) the depth texture and its framebuffer; false if the
    // context cannot render into one.
    bool EnsureShadowMap(int size);
    // Draws the shadow map for `light` around `camera`; false when there is none to use.
    bool DrawShadowMap(const RenderList& list, const Camera& camera, const Light& light, unsigned framebuffer,
                       ShadowUniforms& shadow);
    // Makes (or remakes at another size) the smaller picture a scaled view is drawn into; false if
    // the context cannot draw into one (the view is then drawn at full size).
    bool EnsureViewTarget(int width, int height);
    void DropUnusedChunkBuffers();
    void DrawParticles(const Matrix4x4& viewProjection, const Vector3& right, const Vector3& up);

    void SetLightUniforms(const ShaderProgram& program, const Light* light, const Matrix4x4& viewProjection,
                          const ShadowUniforms& shadow) const;

    ShaderProgram meshProgram_, faceProgram_;            // with the shadow map's lookups
    ShaderProgram plainMeshProgram_, plainFaceProgram_;  // the same without: frames with no shadows
    ShaderProgram particleProgram_;
    ShaderProgram shadowProgram_, shadowFaceProgram_;  // depth only, for the shadow map
    ShaderProgram stretchProgram_;                     // a scaled view onto the target
    unsigned faceVao_ = 0;  // instance attributes only: the face shader makes its own vertices
    MeshSet meshes_{};
    MeshSet coarseMeshes_{};  // the shadow map's (MeshData::CoarsePrimitive)
    unsigned instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;  // bytes
    unsigned particleVao_ = 0, cornerBuffer_ = 0, particleBuffer_ = 0;
    size_t particleCapacity_ = 0;  // bytes
    struct GpuChunk {
        unsigned buffer = 0;
        uint32_t version = 0;
        bool uploaded = false;
    };
    std::unordered_map<uint64_t, GpuChunk> chunkBuffers_;  // by StaticChunk::id
    DrawList drawList_;
    DrawList shadowList_;
    unsigned shadowInstanceBuffer_ = 0;
    size_t shadowInstanceCapacity_ = 0;  // bytes
    unsigned shadowTexture_ = 0, shadowFramebuffer_ = 0;
    int shadowTextureSize_ = 0;
    bool shadowMapFailed_ = false;  // the context cannot draw one: drawn without shadows from then on
    // A scaled view's picture: a colour texture (stretched by drawing it: a software renderer's
    // scaling copy between framebuffers cost several times as much) and a depth buffer.
    unsigned viewFramebuffer_ = 0, viewColor_ = 0, viewDepth_ = 0, stretchVao_ = 0;
    int viewTargetWidth_ = 0, viewTargetHeight_ = 0;
    bool viewTargetFailed_ = false;
    RenderStats stats_;
};

}  // namespace engine::render
