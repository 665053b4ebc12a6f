#pragma once
// Draws a scene with its main camera into the current OpenGL framebuffer. Needs a current context
// with gl::Load() done; made once per context.
//
// A frame: clear to the camera's background, the opaque batches (one instanced call each), the
// chunks of static groups (uploaded once per version, a few instanced calls each), the blended
// batches, then the particles. With no camera the screen is only cleared.

#include <array>
#include <string>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/ShaderProgram.h"

namespace engine {
class Scene;
}

namespace engine::render {

struct RenderStats {
    int drawCalls = 0;
    size_t objectsConsidered = 0;  // active mesh renderers
    size_t objectsCulled = 0;      // of those, outside the view
    size_t instancesDrawn = 0;
    size_t verticesSubmitted = 0;  // mesh vertices times instances: the vertex work asked for
    size_t particlesDrawn = 0;
    size_t staticChunksDrawn = 0;
    size_t staticChunksPrepared = 0;  // chunks whose instances were rebuilt for this frame
    size_t staticChunksUploaded = 0;
    size_t facesDrawn = 0;            // single box faces drawn for static groups
};

struct RendererOptions {
    // Off: one draw call per object, for comparison in benchmarks.
    bool instancing = true;
    // Off: the renderers of static groups are drawn one by one like all others, every face of every
    // box (the reference the groups' picture equals), for comparison.
    bool staticGroups = true;
};

class Renderer {
  public:
    explicit Renderer(RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when the shaders did not build; `error()` says why. Nothing is drawn then.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Draws `scene` into a viewport of the screen's size (Screen::width() × Screen::height(), the
    // size the camera projects for). Particle effects advance by `particleSeconds`.
    void Render(Scene& scene, float particleSeconds);
    const RenderStats& stats() const { return stats_; }
    const DrawList& drawList() const { return drawList_; }

    RendererOptions options;

  private:
    struct GpuMesh {
        unsigned vao = 0, vertices = 0, indices = 0;
        int indexCount = 0;
        int vertexCount = 0;
    };
    void CreateMeshes();
    void BindInstanceAttributes(unsigned buffer, size_t firstInstance) const;
    void DrawBatches(bool transparent);
    void DrawStaticChunks();
    void DropUnusedChunkBuffers();
    void DrawParticles(const Matrix4x4& viewProjection, const Vector3& right, const Vector3& up);

    bool ok_ = false;
    std::string error_;
    void SetLightUniforms(const ShaderProgram& program, const class Light* light, const Matrix4x4& viewProjection) const;

    ShaderProgram meshProgram_, faceProgram_, particleProgram_;
    unsigned faceVao_ = 0;  // instance attributes only: the face shader makes its own vertices
    std::array<GpuMesh, kPrimitiveMeshCount> meshes_{};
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
    RenderStats stats_;
};

}  // namespace engine::render
