#pragma once
// Shapes and text drawn over the 3D view, in screen pixels from the top left, with the GUI's font.
// The immediate-mode GUI draws through it, and so can screen widgets. It draws only while a GUI
// frame with a drawing backend is running (see GuiPass); otherwise every call does nothing, and
// MeasureText estimates from the font size.

#include <string_view>

#include "engine/core/Math.h"
#include "engine/gui/Rect.h"

struct ImDrawList;
struct ImFont;

namespace engine::gui {

class GuiTexture;

enum class TextAlign { Start, Center, End };

class DrawSurface {
  public:
    static DrawSurface& Current();

    bool active() const { return list_ != nullptr; }

    void FillRect(const Rect& r, const Color& color, float rounding = 0);
    void StrokeRect(const Rect& r, const Color& color, float thickness = 1, float rounding = 0);
    void FillCircle(Vector2 center, float radius, const Color& color);
    void FillTriangle(Vector2 a, Vector2 b, Vector2 c, const Color& color);
    void Line(Vector2 from, Vector2 to, const Color& color, float thickness = 1);
    // A picture stretched over `r`, its colours multiplied by `tint`; `uvMin`..`uvMax` pick the part
    // of the picture (0..1, from its top left).
    void Image(const Rect& r, GuiTexture& texture, const Color& tint = {}, Vector2 uvMin = {0, 0},
               Vector2 uvMax = {1, 1});
    // Text with its top-left corner at `position`.
    void Text(Vector2 position, std::string_view text, float size, const Color& color);
    // Text placed in `r` by the alignments, cut off at the rectangle's edges.
    void TextInRect(const Rect& r, std::string_view text, float size, const Color& color,
                    TextAlign horizontal = TextAlign::Start, TextAlign vertical = TextAlign::Center);
    // Width and height of one line of `text` at `size`.
    Vector2 MeasureText(std::string_view text, float size) const;

    // Called by GuiPass: where drawing goes, and with which fonts (small for text up to
    // `smallFontSize` pixels, large above it). Null detaches.
    void Attach(ImDrawList* list, ImFont* small, ImFont* large, float smallFontSize);
    void Detach() { Attach(nullptr, nullptr, nullptr, 0); }
    // Fonts may be known without a frame running (for measuring).
    void SetFonts(ImFont* small, ImFont* large, float smallFontSize);

  private:
    ImFont* FontFor(float size) const;

    ImDrawList* list_ = nullptr;
    ImFont* small_ = nullptr;
    ImFont* large_ = nullptr;
    float smallFontSize_ = 0;
};

}  // namespace engine::gui
