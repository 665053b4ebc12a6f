// The drawing surface against sizes the GUI library cannot draw: radii and corner roundings far
// below a pixel (which make it divide by a segment count of 0), numbers that are not finite, and
// sizes of nothing. Drawn into a draw list of a GUI context without a window.

#include <imgui.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "engine/gui/DrawSurface.h"

using namespace engine;
using namespace engine::gui;

namespace {

// Gives each test a GUI context with one open frame and attaches the shared DrawSurface to that
// frame's foreground list. No renderer is set up: a call is judged by the number of vertices it
// leaves in the list.
class DrawSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps the library from reading or writing a settings file on disk.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas, which has to exist before NewFrame. No font
        // was added, so the build puts in the default one, and Fonts[0] is valid below. The pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        list = ImGui::GetForegroundDrawList();
        DrawSurface::Current().Attach(list, io.Fonts->Fonts[0], io.Fonts->Fonts[0], 100);
    }
    void TearDown() override {
        // The list belongs to the context, so the surface lets go of it before the context is
        // destroyed.
        DrawSurface::Current().Detach();
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
    // Vertices a call adds to the list.
    int Vertices(const std::function<void(DrawSurface&)>& draw) {
        // Taking the difference lets calls share a list that is not emptied between them.
        const int before = list->VtxBuffer.Size;
        draw(DrawSurface::Current());
        return list->VtxBuffer.Size - before;
    }

    ImGuiContext* context = nullptr;
    ImDrawList* list = nullptr;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const Color kWhite{1, 1, 1, 1};

}  // namespace

TEST_F(DrawSurfaceTest, DegenerateSizesDrawNothingOrAPlainShapeInsteadOfFailing) {
    const int square = Vertices([](DrawSurface& s) { s.FillRect({10, 10, 100, 50}, kWhite); });
    const int rounded = Vertices([](DrawSurface& s) { s.FillRect({10, 10, 100, 50}, kWhite, 12); });
    // Same rectangle as above, so the two counts differ by the corner arcs alone. If rounding
    // added no vertices, matching the square count would prove nothing, hence the asserts.
    ASSERT_GT(square, 0);
    ASSERT_GT(rounded, square);
    // Square means exactly the vertex count of the plain rectangle; Something means at least one
    // vertex, with the count left open.
    enum Expect { Nothing, Square, Something };
    struct Case {
        const char* what;
        std::function<void(DrawSurface&)> draw;
        Expect expect;
    };
    // A fill whose rounding cannot be drawn falls back to the plain rectangle, since the rectangle
    // itself is still valid. A position or size that is not finite leaves no shape to fall back
    // to, so the call adds no vertices.
    const Case cases[] = {
        {"a rounding of 1e-7",
         [](DrawSurface& s) {
             s.FillRect({10, 10, 100, 50}, kWhite, 1e-7f);
         },
         Square},
        {"a rounding of a third of a pixel",
         [](DrawSurface& s) {
             s.FillRect({10, 10, 100, 50}, kWhite, 0.3f);
         },
         Square},
        {"a rounding that is not a number",
         [](DrawSurface& s) {
             s.FillRect({10, 10, 100, 50}, kWhite, kNaN);
         },
         Square},
        {"an infinite rounding",
         [](DrawSurface& s) {
             // Not clamped to half the height, which would give round ends and more vertices than
             // the square.
             s.FillRect({10, 10, 100, 50}, kWhite, kInf);
         },
         Square},
        {"a stroke with a rounding of 1e-7",
         [](DrawSurface& s) {
             s.StrokeRect({10, 10, 100, 50}, kWhite, 1, 1e-7f);
         },
         Something},
        {"a rectangle 1e-6 high, rounded",
         [](DrawSurface& s) {
             s.FillRect({10, 10, 100, 1e-6f}, kWhite, 5e-7f);
         },
         Something},
        {"a rectangle at no place",
         [](DrawSurface& s) {
             s.FillRect({kNaN, 10, 100, 50}, kWhite, 4);
         },
         Nothing},
        {"an infinitely wide rectangle",
         [](DrawSurface& s) {
             s.FillRect({0, 0, kInf, 50}, kWhite);
         },
         Nothing},
        {"a circle of radius 5e-7",
         [](DrawSurface& s) {
             // A tiny positive radius must still leave vertices, while a radius of 0 further down
             // leaves none.
             s.FillCircle({50, 50}, 5e-7f, kWhite);
         },
         Something},
        {"a circle of radius 1e-30",
         [](DrawSurface& s) {
             s.FillCircle({50, 50}, 1e-30f, kWhite);
         },
         Something},
        {"a circle of radius 0",
         [](DrawSurface& s) {
             s.FillCircle({50, 50}, 0, kWhite);
         },
         Nothing},
        {"a circle whose radius is not a number",
         [](DrawSurface& s) {
             s.FillCircle({50, 50}, kNaN, kWhite);
         },
         Nothing},
        {"an infinite circle",
         [](DrawSurface& s) {
             s.FillCircle({50, 50}, kInf, kWhite);
         },
         Nothing},
        {"a circle at no place",
         [](DrawSurface& s) {
             s.FillCircle({kInf, 50}, 4, kWhite);
         },
         Nothing},
        {"a line of no thickness",
         [](DrawSurface& s) {
             s.Line({0, 0}, {10, 10}, kWhite, kNaN);
         },
         Nothing},
        {"a line to no place",
         [](DrawSurface& s) {
             // One bad coordinate is enough to drop the whole line, and one infinite corner drops
             // the triangle below in the same way.
             s.Line({0, 0}, {kNaN, 10}, kWhite, 1);
         },
         Nothing},
        {"a triangle with a corner at no place",
         [](DrawSurface& s) {
             s.FillTriangle({0, 0}, {10, 0}, {kInf, 10}, kWhite);
         },
         Nothing},
        {"a triangle",
         [](DrawSurface& s) {
             s.FillTriangle({0, 0}, {10, 0}, {5, 10}, kWhite);
         },
         Something},
        {"text of a size that is not a number",
         [](DrawSurface& s) {
             s.Text({0, 0}, "Fire", kNaN, kWhite);
         },
         Nothing},
        {"text in a rectangle at no place",
         [](DrawSurface& s) {
             s.TextInRect({kNaN, 0, 100, 20}, "Fire", 14, kWhite);
         },
         Nothing},
        {"text of size 0",
         [](DrawSurface& s) {
             // Zero is finite but leaves no glyph to draw, so it ends like the NaN size above.
             s.TextInRect({0, 0, 100, 20}, "Fire", 0, kWhite);
         },
         Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int added = Vertices(c.draw);
        switch (c.expect) {
            case Nothing:
                EXPECT_EQ(added, 0);
                break;
            case Square:
                EXPECT_EQ(added, square);
                break;
            case Something:
                EXPECT_GT(added, 0);
                break;
        }
    }
}
