/*
 * Draws a tinted picture or a plain colour, and nothing at all when the colour is fully
 * transparent. Draw passes only pictures through PictureRect; a plain colour fills the whole
 * rectangle.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/gui/DrawSurface.h"

namespace engine::ui {

void Image::Reflect(TypeBuilder& b) {
    Widget::Reflect(b);
    b.Field("color", &Image::color)
        .Field("texture", &Image::texture)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("rounding", &Image::rounding)
        .Within(0, kMaxRounding);
}

gui::Rect Image::PictureRect(const gui::Rect& r) const {
    if (!texture || !preserveAspect || texture.texture->height() <= 0 || r.height <= 0) return r;
    const float aspect =
        static_cast<float>(texture.texture->width()) / static_cast<float>(texture.texture->height());
    float w = r.width, h = r.height;
    // The side that is too long for the picture shrinks. A 200 × 100 picture in a 300 × 300
    // rectangle has aspect 2, so h becomes 150 and the picture starts 75 pixels down.
    if (w / h > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
}

void Image::Draw(const Placement& p) {
    gui::DrawSurface& s = gui::DrawSurface::Current();
    if (!s.active() || color.a <= 0) return;
    if (texture)
        s.Image(PictureRect(p.rect), *texture.texture, color);
    else
        s.FillRect(p.rect, color, rounding * std::min(p.unit.x, p.unit.y));
}

}  // namespace engine::ui
