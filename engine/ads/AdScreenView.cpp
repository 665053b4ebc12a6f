/*
 * Paints the ad card and the debugger from scratch on each call, keeping no state and reading the
 * current one from AdMediation. It also defines the close and body rectangles, which AdMediation
 * uses for its hit tests, so what is drawn and what can be pressed agree. Most sizes are fractions
 * of the screen's shorter side, while the card's vertical layout mixes those with fractions of the
 * height.
 */
#include "engine/ads/AdScreenView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "engine/gui/DrawSurface.h"
#include "engine/input/Screen.h"

namespace engine {
namespace {

const Color kWhite{1, 1, 1, 1};
const Color kDim{1, 1, 1, 0.7f};

// The shorter side, so 1920x1080 and 1080x1920 both give 1080 and buttons and text keep their size
// when the screen turns.
float Unit(int width, int height) {
    return static_cast<float>(std::min(width, height));
}

// Text in `r`, made smaller until it fits the width.
void FitText(gui::DrawSurface& s, const gui::Rect& r, const std::string& text, float size, const Color& color,
             gui::TextAlign align = gui::TextAlign::Center) {
    const Vector2 extent = s.MeasureText(text, size);
    // Treats width as proportional to size: text 600 wide at size 50 drops to size 25 in a box 300
    // wide. Only the width is fitted, so callers choose a size that suits the height.
    if (extent.x > r.width && extent.x > 0) size *= r.width / extent.x;
    s.TextInRect(r, text, size, color, align, gui::TextAlign::Center);
}

void DrawClose(gui::DrawSurface& s, const gui::Rect& r, bool enabled, const std::string& countdown) {
    const Vector2 c = r.center();
    s.FillCircle(c, r.width * 0.5f, {0, 0, 0, 0.55f});
    if (enabled) {
        // The stroke is at least 2 pixels thick, which keeps the cross visible on small screens.
        const float d = r.width * 0.2f, t = std::max(2.0f, r.width * 0.08f);
        s.Line({c.x - d, c.y - d}, {c.x + d, c.y + d}, kWhite, t);
        s.Line({c.x - d, c.y + d}, {c.x + d, c.y - d}, kWhite, t);
    } else {
        // Made smaller until it fits inside the circle: settings may make a countdown of many digits.
        const float inset = r.width * 0.15f;
        FitText(s, {r.x + inset, r.y, r.width - 2 * inset, r.height}, countdown, r.height * 0.5f, kWhite);
    }
}

// The run of stars has a fixed length, so keys of 8 and 40 characters look equally long.
std::string Masked(const std::string& key) {
    if (key.empty()) return "not set";
    return "****" + key.substr(key.size() > 4 ? key.size() - 4 : 0);
}

}  // namespace

std::string AdScreenView::SecondsLeft(float seconds) {
    // Formatted from the double: a countdown of 3e9 s or more does not fit an int.
    if (!std::isfinite(seconds) || seconds <= 0) return "0";
    // Rounds up, so 4.2 shows "5" and 0.1 still shows "1"; "0" appears only once the time has run
    // out.
    return fmt::format("{:.0f}", std::ceil(static_cast<double>(seconds)));
}

// On 1920x1080 the button is 118.8 wide with its left edge at 1768.8, and it ends at y = 151.2.
gui::Rect AdScreenView::CloseRect(int width, int height) {
    const float m = Unit(width, height), size = m * 0.11f, margin = m * 0.03f;
    return {static_cast<float>(width) - margin - size, margin, size, size};
}

// The button ends at 0.14 of the shorter side and the body starts at 0.17, so a tap on one cannot
// hit the other. Enlarging the button means moving this line down too.
gui::Rect AdScreenView::BodyRect(int width, int height) {
    const float top = Unit(width, height) * 0.17f;
    return {0, top, static_cast<float>(width), static_cast<float>(height) - top};
}

void AdScreenView::DrawCard(const AdMediation& sdk, const HouseAdCreative& creative, bool rewarded) {
    gui::DrawSurface& s = gui::DrawSurface::Current();
    if (!s.active()) return;
    const int width = Screen::width(), height = Screen::height();
    const float w = static_cast<float>(width), h = static_cast<float>(height), m = Unit(width, height);
    s.FillRect({0, 0, w, h}, creative.background);

    const gui::Rect badge{m * 0.03f, m * 0.045f, m * 0.12f, m * 0.08f};
    s.FillRect(badge, creative.accent, m * 0.015f);
    s.TextInRect(badge, "Ad", m * 0.05f, {0, 0, 0, 1}, gui::TextAlign::Center, gui::TextAlign::Center);

    const HouseAdSettings& set = sdk.settings();
    const float shown = sdk.ShownSeconds();
    const auto close = sdk.CloseButtonRect();
    // The place comes from CloseRect because CloseButtonRect is empty during the countdown, when
    // the circle is still drawn. A rewarded card's button is always enabled, so there the
    // countdown text goes unused.
    DrawClose(s, CloseRect(width, height), close.has_value(),
              SecondsLeft(set.interstitialCloseAfter - shown));

    const gui::Rect stripe{0, h * 0.28f, w, m * 0.012f};
    s.FillRect(stripe, creative.accent);
    FitText(s, {w * 0.08f, h * 0.32f, w * 0.84f, m * 0.14f}, creative.title, m * 0.11f, kWhite);
    FitText(s, {w * 0.08f, h * 0.32f + m * 0.16f, w * 0.84f, m * 0.08f}, creative.text, m * 0.05f, kDim);

    // The creative's picture, in the room between its text and the foot of the card.
    const float textBottom = h * 0.32f + m * 0.24f, footTop = h - m * (rewarded ? 0.27f : 0.16f);
    // On 1920x1080 a rewarded card has its text end at 604.8 and its foot start at 788.4. That
    // leaves 183.6, so the picture is about 156 square. With a gap of 0.08 of the shorter side or
    // less it is left out.
    if (creative.picture && footTop - textBottom > m * 0.08f) {
        const float side = std::min(m * 0.26f, (footTop - textBottom) * 0.85f);
        const float cy = (textBottom + footTop) * 0.5f;
        s.Image({w * 0.5f - side * 0.5f, cy - side * 0.5f, side, side}, *creative.picture);
    }

    if (rewarded) {
        // The lower limit avoids dividing by zero when the configured length is 0. At 7.5 s of 30
        // the bar is a quarter full.
        const float length = std::max(set.rewardedLength, 0.001f);
        const float done = std::clamp(shown / length, 0.0f, 1.0f);
        const gui::Rect bar{w * 0.1f, h - m * 0.16f, w * 0.8f, m * 0.035f};
        s.FillRect(bar, {0, 0, 0, 0.45f}, bar.height * 0.5f);
        if (done > 0)
            s.FillRect({bar.x, bar.y, bar.width * done, bar.height}, creative.accent, bar.height * 0.5f);
        // Follows the granted flag rather than the clock, so the text promises the reward only
        // after Update has queued it.
        const std::string note = sdk.rewardGranted() ? "Reward granted: close the ad to carry on"
                                                     : "Reward in " + SecondsLeft(length - shown) + " s";
        FitText(s, {bar.x, bar.y - m * 0.09f, bar.width, m * 0.07f}, note, m * 0.045f, kWhite);
    } else {
        FitText(s, {w * 0.1f, h - m * 0.14f, w * 0.8f, m * 0.06f}, "A house ad of Fire Brigade", m * 0.04f,
                kDim);
    }
}

void AdScreenView::DrawDebugger(const AdMediation& sdk) {
    gui::DrawSurface& s = gui::DrawSurface::Current();
    if (!s.active()) return;
    const int width = Screen::width(), height = Screen::height();
    const float w = static_cast<float>(width), h = static_cast<float>(height), m = Unit(width, height);
    s.FillRect({0, 0, w, h}, {0.05f, 0.06f, 0.09f, 0.97f});
    const gui::Rect close = CloseRect(width, height);
    DrawClose(s, close, true, "");
    const float margin = m * 0.05f;
    // The title's box ends one margin short of the close button, so a long title shrinks instead
    // of running under it.
    FitText(s, {margin, close.y, close.x - 2 * margin, close.height}, "Mediation debugger", m * 0.07f, kWhite,
            gui::TextAlign::Start);

    const HouseAdSettings& set = sdk.settings();
    // The lines are gathered before any is drawn because their number decides the line height.
    std::vector<std::pair<std::string, Color>> lines;
    const Color heading{1, 0.75f, 0.3f, 1};
    lines.push_back(
        {std::string("SDK: ") + (sdk.IsInitialized() ? "initialised" : "not initialised"), kWhite});
    lines.push_back({"SDK key: " + Masked(sdk.sdkKey()), kDim});
    // Rounded, not cut, so a float product slightly under a whole percent still shows that
    // percent.
    lines.push_back({"Network: house ads, fill rate " +
                         std::to_string(static_cast<int>(std::lround(set.fillRate * 100))) + " %",
                     kDim});
    for (const auto& unit : sdk.Units()) {
        lines.push_back({std::string(ToString(unit.format)) + " ad unit " + unit.adUnitId, heading});
        lines.push_back({std::string("  state: ") + ToString(unit.state) +
                             "   load attempts: " + std::to_string(unit.loadAttempts) +
                             "   failed: " + std::to_string(unit.failedLoads),
                         kWhite});
        lines.push_back({"  last error: " + (unit.lastError ? std::to_string(unit.lastError->code) + " " +
                                                                  unit.lastError->message
                                                            : std::string("none")),
                         kDim});
        if (!unit.lastPlacement.empty()) lines.push_back({"  last placement: " + unit.lastPlacement, kDim});
    }
    if (sdk.Units().empty()) lines.push_back({"No ad unit has been asked for yet.", kDim});

    const float top = close.yMax() + margin * 0.6f;
    // Lines shrink together so that the list ends above the bottom margin. On 1920x1080 there are
    // 842.4 pixels for them: 13 lines fit at the full 64.8, and 26 lines get 32.4 each.
    const float line =
        std::min(m * 0.06f, (h - top - margin) / static_cast<float>(std::max<size_t>(lines.size(), 1)));
    for (size_t i = 0; i < lines.size(); ++i)
        FitText(s, {margin, top + line * static_cast<float>(i), w - 2 * margin, line}, lines[i].first,
                line * 0.7f, lines[i].second, gui::TextAlign::Start);
}

}  // namespace engine
