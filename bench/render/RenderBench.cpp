// Frame time of a field of cubes at 960 × 540 offscreen, on whatever OpenGL the machine has (Mesa's
// software renderer on a machine without a GPU):
//   - through the engine (scene objects with ShapeRenderer components, one instanced call per mesh)
//     in turns with a bare instanced draw of the same cubes with the same shaders and instance data,
//     uploaded once: the floor, with no scene walk, no culling and no upload;
//   - through the engine with one draw call per object (the renderer's comparison mode);
//   - through the engine with every cube outside the view (culled on the CPU: no vertex work);
//   - the CPU part of an engine frame alone (walking, culling, packing).
// The summary printed at the end gives the engine's overhead over the bare draw.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/common/OffscreenWindow.h"
#include "engine/core/Engine.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderList.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/Shaders.h"

using namespace engine;
using namespace engine::render;
using namespace engine::platform;

namespace {

constexpr int kWidth = bench::kWindowWidth, kHeight = bench::kWindowHeight;

// Milliseconds per frame by benchmark name, for the summary.
std::map<std::string, double>& Results() {
    static std::map<std::string, double> results;
    return results;
}

Window& TheWindow() {
    return bench::OffscreenWindowOrExit("render bench");
}

Renderer& TheRenderer() {
    TheWindow();
    static const std::unique_ptr<Renderer> renderer = bench::RendererOrExit("render bench");
    return *renderer;
}

// nx × ny × nz cubes of edge 0.6 one unit apart, all in front of one camera.
struct CubeField {
    explicit CubeField(int n) {
        const int nx = n == 16000 ? 40 : 50, ny = n == 16000 ? 20 : 40, nz = n / (nx * ny);
        Scene& s = engine.scene();
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    SceneObject* o = s.CreateObject("Cube");
                    o->transform().SetLocalPosition({float(x) - nx / 2.0f, float(y) - ny / 2.0f, float(z)});
                    o->transform().SetLocalScale(Vector3(0.6f));
                    auto* r = o->AddComponent<ShapeRenderer>();
                    r->color = {0.3f + 0.7f * float(x) / float(nx), 0.3f + 0.7f * float(y) / float(ny), 0.6f,
                                1};
                }
        // Far enough back for the front face of the field to fill the view at most: the vertical half
        // angle is 30°, the horizontal one wider (16:9).
        const float back = std::max(float(ny) / 2 / std::tan(30 * math::kDeg2Rad),
                                    float(nx) / 2 / (std::tan(30 * math::kDeg2Rad) * kWidth / kHeight)) +
                           2;
        SceneObject* cam = s.CreateObject("Camera");
        cam->transform().SetPosition({-0.5f, -0.5f, -back});
        camera = cam->AddComponent<Camera>();
        camera->farClipPlane = 500;
    }
    Engine engine;
    Camera* camera = nullptr;
};

CubeField& Field(int n) {
    static std::map<int, std::unique_ptr<CubeField>> fields;
    auto& f = fields[n];
    if (!f) f = std::make_unique<CubeField>(n);
    f->camera->transform().SetEuler({0, 0, 0});
    f->engine.MakeCurrent();
    return *f;
}

void Report(benchmark::State& state, const char* name, double totalSeconds, const RenderStats& stats) {
    const double ms = totalSeconds * 1000.0 / static_cast<double>(state.iterations());
    Results()[std::string(name) + "/" + std::to_string(state.range(0))] = ms;
    state.counters["ms_per_frame"] = ms;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["vertices"] = static_cast<double>(stats.verticesSubmitted);
    state.counters["culled"] = static_cast<double>(stats.objectsCulled);
}

// One engine frame: Tick with the renderer as its render hook, then wait for the drawing to finish.
void RunEngineFrames(benchmark::State& state, const char* name, CubeField& field, bool instancing) {
    Screen::SetSize(kWidth, kHeight);
    Renderer& renderer = TheRenderer();
    renderer.options.instancing = instancing;
    ScopedHook hook(field.engine.renderHooks, [&](Scene& s) { renderer.Render(s, 0); });
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        field.engine.Tick(1.0f / 60);
        gl::Finish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, name, total, renderer.stats());
    renderer.options.instancing = true;
}

void BM_EngineOneDrawPerObject(benchmark::State& state) {
    RunEngineFrames(state, "BM_EngineOneDrawPerObject", Field(int(state.range(0))), false);
}
BENCHMARK(BM_EngineOneDrawPerObject)
    ->Arg(16000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_EngineAllOutsideTheView(benchmark::State& state) {
    CubeField& field = Field(int(state.range(0)));
    field.camera->transform().SetEuler({0, 180, 0});  // every cube behind the camera
    RunEngineFrames(state, "BM_EngineAllOutsideTheView", field, true);
    if (TheRenderer().stats().verticesSubmitted != 0) state.SkipWithError("culled cubes reached the GPU");
}
BENCHMARK(BM_EngineAllOutsideTheView)
    ->Arg(16000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);

// The same cubes drawn with one instanced call straight through OpenGL, with the renderer's shaders
// and instance records, uploaded once.
class BareCubes {
  public:
    explicit BareCubes(CubeField& field) : viewProjection_(field.camera->viewProjectionMatrix()) {
        DrawList list;
        list.Build(RenderList::Of(field.engine.scene()), *field.camera, 0);
        const auto& instances = list.instances();
        instanceCount_ = GLsizei(instances.size());
        const MeshData& cube = MeshData::Primitive(PrimitiveMesh::Box);
        indexCount_ = GLsizei(cube.indices.size());
        vertexCount_ = cube.vertexCount();
        std::string log;
        if (!program_.Build(shaders::kMeshVertex, shaders::kMeshFragment, ShaderProgram::CurrentDialect(),
                            &log)) {
            error = log;
            return;
        }
        std::vector<float> vertices;
        for (size_t i = 0; i < cube.vertexCount(); ++i)
            vertices.insert(vertices.end(), {cube.positions[i].x, cube.positions[i].y, cube.positions[i].z,
                                             cube.normals[i].x, cube.normals[i].y, cube.normals[i].z});
        gl::GenVertexArrays(1, &vao_);
        gl::BindVertexArray(vao_);
        gl::GenBuffers(3, buffers_);
        gl::BindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                       GL_STATIC_DRAW);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(cube.indices.size() * 2), cube.indices.data(),
                       GL_STATIC_DRAW);
        gl::BindBuffer(GL_ARRAY_BUFFER, buffers_[2]);
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(MeshInstance)), instances.data(),
                       GL_STATIC_DRAW);
        for (GLuint a = 2; a <= 5; ++a) {
            gl::EnableVertexAttribArray(a);
            gl::VertexAttribDivisor(a, 1);
            if (a < 5)
                gl::VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                        reinterpret_cast<const void*>(size_t(a - 2) * 16));
        }
        gl::VertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshInstance),
                                reinterpret_cast<const void*>(48));
        gl::BindVertexArray(0);
    }
    ~BareCubes() {
        gl::DeleteVertexArrays(1, &vao_);
        gl::DeleteBuffers(3, buffers_);
    }

    void Draw() {
        gl::Viewport(0, 0, kWidth, kHeight);
        gl::ClearColor(0.19f, 0.3f, 0.47f, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl::Enable(GL_DEPTH_TEST);
        gl::Enable(GL_CULL_FACE);
        gl::FrontFace(GL_CW);
        program_.Use();
        gl::UniformMatrix4fv(program_.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection_[0][0]);
        gl::Uniform1f(program_.Uniform("uLit"), 0);
        gl::BindVertexArray(vao_);
        gl::DrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_SHORT, nullptr, instanceCount_);
        gl::BindVertexArray(0);
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
    }
    size_t vertices() const { return size_t(instanceCount_) * vertexCount_; }

    std::string error;

  private:
    Matrix4x4 viewProjection_;
    ShaderProgram program_;
    GLuint vao_ = 0, buffers_[3] = {};
    GLsizei indexCount_ = 0, instanceCount_ = 0;
    size_t vertexCount_ = 0;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Engine frames and bare draws in turns, so that both see the same load on the machine.
void BM_EngineAgainstBare(benchmark::State& state) {
    CubeField& field = Field(int(state.range(0)));
    Screen::SetSize(kWidth, kHeight);
    Renderer& renderer = TheRenderer();
    BareCubes bare(field);
    if (!bare.error.empty()) return state.SkipWithError(bare.error.c_str());
    ScopedHook hook(field.engine.renderHooks, [&](Scene& s) { renderer.Render(s, 0); });
    double engineSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        field.engine.Tick(1.0f / 60);
        gl::Finish();
        engineSeconds += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        bare.Draw();
        gl::Finish();
        bareSeconds += Seconds(t0);
    }
    if (renderer.stats().objectsCulled != 0) return state.SkipWithError("the field should be wholly in view");
    if (renderer.stats().verticesSubmitted != bare.vertices()) return state.SkipWithError("unequal work");
    const double n = double(state.iterations());
    const double engineMs = engineSeconds * 1000 / n, bareMs = bareSeconds * 1000 / n;
    Results()["engine/" + std::to_string(state.range(0))] = engineMs;
    Results()["bare/" + std::to_string(state.range(0))] = bareMs;
    state.counters["engine_ms"] = engineMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["overhead_pct"] = (engineMs / bareMs - 1) * 100;
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["vertices"] = double(renderer.stats().verticesSubmitted);
}
BENCHMARK(BM_EngineAgainstBare)
    ->Arg(16000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4);

// The CPU side of an engine frame alone: walking the renderers, culling, packing.
void BM_DrawListBuild(benchmark::State& state) {
    CubeField& field = Field(int(state.range(0)));
    Screen::SetSize(kWidth, kHeight);
    DrawList list;
    const RenderList& renderers = RenderList::Of(field.engine.scene());
    for (auto _ : state) {
        list.Build(renderers, *field.camera, 0);
        benchmark::DoNotOptimize(list.instances().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawListBuild)->Arg(16000)->Arg(100000)->Unit(benchmark::kMillisecond);

void PrintSummary() {
    auto& r = Results();
    std::printf("\nms per frame at %d x %d:\n", kWidth, kHeight);
    std::printf("%8s %12s %12s %12s %14s %10s\n", "cubes", "bare", "engine", "per object", "outside view",
                "overhead");
    for (int n : {16000, 100000}) {
        const std::string arg = "/" + std::to_string(n);
        auto get = [&](const char* name) {
            auto it = r.find(name + arg);
            return it == r.end() ? 0.0 : it->second;
        };
        const double bare = get("bare"), eng = get("engine");
        std::printf("%8d %12.1f %12.1f %12.1f %14.2f %9.1f%%\n", n, bare, eng,
                    get("BM_EngineOneDrawPerObject"), get("BM_EngineAllOutsideTheView"),
                    bare > 0 ? (eng / bare - 1) * 100 : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
