/*
 * Draws text fitted to its rectangle and animates changes between whole numbers. SetText stores
 * the new text at once and records the two ends and the start time of a count; Shown derives the
 * number to draw from the clock on each call, so nothing has to be updated per frame. PixelSize
 * measures the final text, not the number reached so far, which keeps the size steady during a
 * count.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include "engine/core/Reflection.h"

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

// The whole string must be a number that fits: "-5" passes, while "", "+5", "1,000" and "12 m"
// give nullopt, and SetText then shows the new text without counting.
std::optional<long long> WholeNumber(const std::string& s) {
    long long v = 0;
    const char* end = s.data() + s.size();
    const auto [at, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || at != end) return std::nullopt;
    return v;
}

double Now() {
    return Engine::Current() ? Time::realSeconds() : 0.0;
}

}  // namespace

void Label::SetText(std::string value) {
    // Read before text and countStart_ change. A count that is interrupted goes on from the number
    // on screen, not from its old goal.
    const auto from = WholeNumber(counting() ? Shown() : text);
    const auto to = WholeNumber(value);
    text = std::move(value);
    // Ends a running count, so that text which is not a number shows at once.
    countStart_ = -1;
    // The first number set is what the content's placeholder stood for, not a change to watch.
    const bool first = !setBefore_;
    setBefore_ = true;
    if (countSeconds > 0 && !first && from && to && *from != *to) {
        countFrom_ = *from;
        countTo_ = *to;
        countStart_ = Now();
    }
}

bool Label::counting() const {
    return countStart_ >= 0 && Now() - countStart_ < countSeconds;
}

std::string Label::Shown() const {
    if (!counting()) return text;
    const double t = std::clamp((Now() - countStart_) / countSeconds, 0.0, 1.0);
    // Halfway through a count from 0 to 1000, t is 0.5 and eased is 0.75, so 750 is drawn.
    const double eased = 1 - (1 - t) * (1 - t);  // quick at first, settling on the amount
    return std::to_string(countFrom_ + std::llround(static_cast<double>(countTo_ - countFrom_) * eased));
}

void Label::Reflect(TypeBuilder& b) {
    Widget::Reflect(b);
    b.Field("text", &Label::text)
        .Field("fontSize", &Label::fontSize)
        .Field("minFontSize", &Label::minFontSize)
        .Field("color", &Label::color)
        .Field("horizontal", &Label::horizontal)
        .Field("vertical", &Label::vertical)
        .Field("shadow", &Label::shadow)
        .Field("countSeconds", &Label::countSeconds);
}

float Label::PixelSize(const Placement& p) const {
    float size = fontSize * p.unit.y;
    // Capped at size, so that a font set smaller than minFontSize is not enlarged.
    const float smallest = std::min(minFontSize * p.unit.y, size);
    if (text.empty() || size <= 0) return size;
    const Vector2 extent = gui::DrawSurface::Current().MeasureText(text, size);
    float fit = 1;
    if (extent.x > p.rect.width && extent.x > 0) fit = std::min(fit, p.rect.width / extent.x);
    if (extent.y > p.rect.height && extent.y > 0) fit = std::min(fit, p.rect.height / extent.y);
    // With size 24, text 300 pixels wide in a 200 pixel rectangle gives fit 0.67 and a size of 16,
    // unless smallest is larger.
    return std::max(size * fit, smallest);
}

void Label::Draw(const Placement& p) {
    gui::DrawSurface& s = gui::DrawSurface::Current();
    if (!s.active() || text.empty() || color.a <= 0) return;
    const float size = PixelSize(p);
    const std::string shown = Shown();
    if (shadow) {
        // The offset grows with the text: 2.88 pixels at size 48, and never under 1. The shadow is
        // drawn first so that the text lies over it.
        const float d = std::max(1.0f, size * 0.06f);
        const gui::Rect r{p.rect.x + d, p.rect.y + d, p.rect.width, p.rect.height};
        s.TextInRect(r, shown, size, {0, 0, 0, color.a * 0.6f}, ToAlign(horizontal), ToAlign(vertical));
    }
    s.TextInRect(p.rect, shown, size, color, ToAlign(horizontal), ToAlign(vertical));
}

}  // namespace engine::ui
