#include "engine/gui/DrawSurface.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gui/GuiTexture.h"

namespace engine::gui {
namespace {

ImU32 ToImColor(const Color& c) {
    // Packs the color into 8 bits per channel; components outside 0 to 1 are saturated.
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// The GUI library draws arcs with a segment count it works out from the radius, and divides by that
// count: a radius below about a millionth of a pixel makes it 0 (a crash), and one that is not a
// number reads outside its table. So shapes are checked here before they go to it.
bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(const Rect& r) {
    return Finite(r.x) && Finite(r.y) && Finite(r.width) && Finite(r.height) && Finite(r.xMax()) &&
           Finite(r.yMax());
}
bool Finite(Vector2 v) {
    return Finite(v.x) && Finite(v.y);
}
// A corner rounded by less than half a pixel looks square: drawn square, without an arc.
float CornerRounding(float rounding) {
    return Finite(rounding) && rounding >= 0.5f ? rounding : 0.0f;
}
// A circle below a pixel gets a segment count of its own (the automatic one would be 0 or nearly).
int CircleSegments(float radius) {
    return radius < 1 ? 8 : 0;
}

// Code points of UTF-8 text, for the size estimate without a font.
size_t CountCodePoints(std::string_view text) {
    // Skips UTF-8 continuation bytes (10xxxxxx): "é" is the bytes C3 A9 and counts once.
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

}  // namespace

DrawSurface& DrawSurface::Current() {
    static DrawSurface surface;
    return surface;
}

void DrawSurface::Attach(ImDrawList* list, ImFont* small, ImFont* large, float smallFontSize) {
    // Only the pointers are kept, so the list and fonts must stay alive until they are replaced.
    list_ = list;
    SetFonts(small, large, smallFontSize);
}

void DrawSurface::SetFonts(ImFont* small, ImFont* large, float smallFontSize) {
    small_ = small;
    large_ = large;
    smallFontSize_ = smallFontSize;
}

ImFont* DrawSurface::FontFor(float size) const {
    // With a small size of 16, text of size 16 uses the small font and 17 the large one. If only
    // one font is set it serves every size; with neither the result is null.
    if (large_ && size > smallFontSize_) return large_;
    return small_ ? small_ : large_;
}

void DrawSurface::FillRect(const Rect& r, const Color& color, float rounding) {
    if (!list_ || !Finite(r)) return;
    list_->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), ToImColor(color),
                         CornerRounding(rounding));
}

void DrawSurface::StrokeRect(const Rect& r, const Color& color, float thickness, float rounding) {
    if (!list_ || !Finite(r) || !Finite(thickness) || thickness <= 0) return;
    list_->AddRect(ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), ToImColor(color), CornerRounding(rounding),
                   0, thickness);
}

void DrawSurface::FillCircle(Vector2 center, float radius, const Color& color) {
    if (!list_ || !Finite(center) || !Finite(radius) || radius <= 0) return;
    list_->AddCircleFilled(ImVec2(center.x, center.y), radius, ToImColor(color), CircleSegments(radius));
}

void DrawSurface::FillTriangle(Vector2 a, Vector2 b, Vector2 c, const Color& color) {
    if (!list_ || !Finite(a) || !Finite(b) || !Finite(c)) return;
    list_->AddTriangleFilled(ImVec2(a.x, a.y), ImVec2(b.x, b.y), ImVec2(c.x, c.y), ToImColor(color));
}

void DrawSurface::Line(Vector2 from, Vector2 to, const Color& color, float thickness) {
    if (!list_ || !Finite(from) || !Finite(to) || !Finite(thickness) || thickness <= 0) return;
    list_->AddLine(ImVec2(from.x, from.y), ImVec2(to.x, to.y), ToImColor(color), thickness);
}

void DrawSurface::Image(const Rect& r, GuiTexture& texture, const Color& tint, Vector2 uvMin, Vector2 uvMax) {
    if (!list_ || !Finite(r) || !Finite(uvMin) || !Finite(uvMax)) return;
    void* handle = texture.DrawHandle();
    if (!handle) return;
    list_->AddImage(handle, ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), ImVec2(uvMin.x, uvMin.y),
                    ImVec2(uvMax.x, uvMax.y), ToImColor(tint));
}

void DrawSurface::Text(Vector2 position, std::string_view text, float size, const Color& color) {
    ImFont* font = FontFor(size);
    if (!list_ || !font || text.empty() || !Finite(position) || !Finite(size) || size <= 0) return;
    list_->AddText(font, size, ImVec2(position.x, position.y), ToImColor(color), text.data(),
                   text.data() + text.size());
}

void DrawSurface::TextInRect(const Rect& r, std::string_view text, float size, const Color& color,
                             TextAlign horizontal, TextAlign vertical) {
    ImFont* font = FontFor(size);
    if (!list_ || !font || text.empty() || !Finite(r) || !Finite(size) || size <= 0) return;
    const Vector2 extent = MeasureText(text, size);
    auto place = [](float start, float room, float used, TextAlign a) {
        switch (a) {
            case TextAlign::Start:
                return start;
            case TextAlign::Center:
                return start + (room - used) * 0.5f;
            case TextAlign::End:
                return start + room - used;
        }
        return start;
    };
    const ImVec2 pos(place(r.x, r.width, extent.x, horizontal), place(r.y, r.height, extent.y, vertical));
    const ImVec4 clip(r.x, r.y, r.xMax(), r.yMax());
    list_->AddText(font, size, pos, ToImColor(color), text.data(), text.data() + text.size(), 0.0f, &clip);
}

Vector2 DrawSurface::MeasureText(std::string_view text, float size) const {
    if (ImFont* font = FontFor(size)) {
        // The huge width limit and the wrap width of 0 keep long text from being cut or wrapped,
        // matching how it is drawn.
        const ImVec2 s = font->CalcTextSizeA(size, 1e9f, 0.0f, text.data(), text.data() + text.size());
        return {s.x, s.y};
    }
    // Assumes 0.55 of the size per code point on a single line: 10 characters at size 20 give 110
    // by 20.
    return {static_cast<float>(CountCodePoints(text)) * size * 0.55f, size};
}

}  // namespace engine::gui
