/*
 * Draws one string, with an optional shadow under it, at a size worked out anew on each draw. The
 * size starts from the font size in pixels, is measured once against the rectangle, and is scaled
 * down by the tighter of the two directions.
 */
#include "engine/ui/Label.h"

#include <algorithm>

namespace engine::ui {
namespace {

gui::TextAlign ToAlign(HorizontalAlign a) {
    return a == HorizontalAlign::Left    ? gui::TextAlign::Start
           : a == HorizontalAlign::Right ? gui::TextAlign::End
                                         : gui::TextAlign::Center;
}
gui::TextAlign ToAlign(VerticalAlign a) {
    return a == VerticalAlign::Top      ? gui::TextAlign::Start
           : a == VerticalAlign::Bottom ? gui::TextAlign::End
                                        : gui::TextAlign::Center;
}

}  // namespace

void Label::Reflect(TypeBuilder& b) {
    Widget::Reflect(b);
    b.Field("text", &Label::text)
        .Field("fontSize", &Label::fontSize)
        .Field("minFontSize", &Label::minFontSize)
        .Field("color", &Label::color)
        .Field("horizontal", &Label::horizontal)
        .Field("vertical", &Label::vertical)
        .Field("shadow", &Label::shadow);
}

float Label::PixelSize(const Placement& p) const {
    float size = fontSize * p.unit.y;
    // Capped by the size itself, so a font size of 10 with a minimum of 12 stays at 10 and is not
    // enlarged.
    const float smallest = std::min(minFontSize * p.unit.y, size);
    if (text.empty() || size <= 0) return size;
    const Vector2 extent = gui::DrawSurface::Current().MeasureText(text, size);
    float fit = 1;
    if (extent.x > p.rect.width && extent.x > 0) fit = std::min(fit, p.rect.width / extent.x);
    if (extent.y > p.rect.height && extent.y > 0) fit = std::min(fit, p.rect.height / extent.y);
    // At size 48, text 400 wide in a 200 wide rectangle gives a fit of 0.5 and size 24; in a 50
    // wide one it would give 6, so a minimum of 12 takes over.
    return std::max(size * fit, smallest);
}

void Label::Draw(const Placement& p) {
    gui::DrawSurface& s = gui::DrawSurface::Current();
    if (!s.active() || text.empty() || color.a <= 0) return;
    const float size = PixelSize(p);
    if (shadow) {
        // At least one pixel, so small text still shows a shadow; size 50 gives 3.
        const float d = std::max(1.0f, size * 0.06f);
        const gui::Rect r{p.rect.x + d, p.rect.y + d, p.rect.width, p.rect.height};
        // Drawn before the text so that the text covers it, and faded along with the text's own
        // alpha.
        s.TextInRect(r, text, size, {0, 0, 0, color.a * 0.6f}, ToAlign(horizontal), ToAlign(vertical));
    }
    s.TextInRect(p.rect, text, size, color, ToAlign(horizontal), ToAlign(vertical));
}

}  // namespace engine::ui
