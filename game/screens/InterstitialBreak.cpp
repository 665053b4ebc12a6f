/*
 * Show passes through three gates, cheapest knowledge first: a won level, enough time since the
 * last ad, and an ad that is ready. The time of the last ad is shared by all instances, not kept
 * in the component, so a newly loaded scene still honours the gap.
 */
#include "game/screens/InterstitialBreak.h"

#include <optional>

#include "engine/ads/AdMediation.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "game/level/Level.h"
#include "game/services/HomeScreen.h"

namespace firebrigade {

namespace {

// Real seconds of the engine's clock at the last interstitial shown in this run; it outlives scenes.
std::optional<double>& LastShown() {
    static std::optional<double> last;
    return last;
}

}  // namespace

void InterstitialBreak::Reflect(engine::TypeBuilder& b) {
    b.Field("homeScreen", &InterstitialBreak::homeScreen)
        .Field("level", &InterstitialBreak::level)
        .Field("placement", &InterstitialBreak::placement)
        .Field("minimumGap", &InterstitialBreak::minimumGap);
}

void InterstitialBreak::ResetPacing() {
    LastShown().reset();
}

void InterstitialBreak::Show() {
    if (!homeScreen || !level || !level->LvlFinishedSuccess()) return;
    const double now = engine::Time::State().realSeconds;
    // With a gap of 60 and an ad at second 100, a call at 159 is turned away and one at 160
    // passes. An empty value means no wait.
    if (LastShown() && now - *LastShown() < minimumGap) return;
    if (!engine::AdMediation::Get().IsInterstitialReady(HomeScreen::InterstitialAdUnitId())) return;
    homeScreen->ShowInterstitial(placement);
    LastShown() = now;
}

}  // namespace firebrigade
