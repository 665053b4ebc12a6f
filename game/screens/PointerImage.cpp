/*
 * Draws a disc, a ring and a glyph around the object's position on the current draw surface, in
 * that order, so that later parts lie over earlier ones.
 */
#include "game/screens/PointerImage.h"

#include <algorithm>

#include "engine/gui/DrawSurface.h"
#include "engine/input/Screen.h"

void PointerImage::Reflect(engine::TypeBuilder& b) {
    b.Field("size", &PointerImage::size)
        .Field("fill", &PointerImage::fill)
        .Field("ring", &PointerImage::ring)
        .Field("ringThickness", &PointerImage::ringThickness)
        .Field("glyph", &PointerImage::glyph)
        .Field("glyphColor", &PointerImage::glyphColor)
        .Field("glyphSize", &PointerImage::glyphSize);
}

engine::gui::Rect PointerImage::PixelAdjustedRect() const {
    const engine::Vector3 p = transform().position();
    return {p.x - size.x * 0.5f, p.y - size.y * 0.5f, size.x, size.y};
}

void PointerImage::OnGui() {
    engine::gui::DrawSurface& surface = engine::gui::DrawSurface::Current();
    if (!surface.active()) return;
    engine::gui::Rect r = PixelAdjustedRect();
    // The flipped rect starts at its upper edge: on a screen 1000 high, a rect with y 100 and
    // height 64 ends at 164 and is drawn from 836.
    r.y = static_cast<float>(engine::Screen::height()) - r.yMax();  // drawing counts from the top
    // Half the shorter side as the corner radius turns a square into a full disc.
    const float round = std::min(r.width, r.height) * 0.5f;
    // An alpha of zero, the default of both colours, leaves the part out.
    if (fill.a > 0) surface.FillRect(r, fill, round);
    if (ring.a > 0) surface.StrokeRect(r, ring, ringThickness, round);
    if (!glyph.empty()) {
        // A dark copy one step down and right keeps the glyph readable over bright ground.
        engine::gui::Rect shadow = r;
        shadow.x += 2;
        shadow.y += 2;
        // The shadow's alpha follows the glyph's, so both fade together: a glyph at 0.5 gets a
        // shadow at 0.3.
        surface.TextInRect(shadow, glyph, glyphSize, engine::Color{0, 0, 0, 0.6f * glyphColor.a},
                           engine::gui::TextAlign::Center, engine::gui::TextAlign::Center);
        surface.TextInRect(r, glyph, glyphSize, glyphColor, engine::gui::TextAlign::Center,
                           engine::gui::TextAlign::Center);
    }
}
