/*
 * Runs a simulated ad service as a state machine per ad unit plus one time-ordered queue of
 * callbacks. Requests decide their outcome and change state at once, then put the callback in the
 * queue through Later, so handlers run from Update and not inside the request. One screen can be
 * up at a time, tracked by showing_, and Show, the pointer reading and Close all work on it.
 * Update must run every frame for the reward, the presses and the callbacks to advance, and Draw
 * then paints what it left.
 */
#include "engine/ads/AdMediation.h"

#include <algorithm>

#include "engine/ads/AdScreenView.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"

namespace engine {
namespace {

bool IsAdUnitId(const std::string& id) {
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Pointer positions count y from the bottom, the rectangles here from the top: on a screen 1080
// high, y = 0 becomes 1079.
Vector2 TopLeft(Vector2 p) {
    return {p.x, static_cast<float>(Screen::height() - 1) - p.y};
}

}  // namespace

// A callback list added to the struct has to be added here too, or its handlers survive Reset.
void AdFormatCallbacks::Clear() {
    OnAdLoaded.Clear();
    OnAdLoadFailed.Clear();
    OnAdDisplayFailed.Clear();
    OnAdDisplayed.Clear();
    OnAdClicked.Clear();
    OnAdHidden.Clear();
    OnAdRevenuePaid.Clear();
    OnAdReceivedReward.Clear();
}

const char* ToString(AdMediation::UnitState state) {
    switch (state) {
        case AdMediation::UnitState::NotLoaded:
            return "not loaded";
        case AdMediation::UnitState::Loading:
            return "loading";
        case AdMediation::UnitState::Ready:
            return "ready";
        case AdMediation::UnitState::Showing:
            return "showing";
    }
    return "?";
}

const char* ToString(AdFormat format) {
    return format == AdFormat::Rewarded ? "Rewarded" : "Interstitial";
}

AdMediation& AdMediation::Get() {
    static AdMediation instance;
    return instance;
}

// Without an engine the clock stands at 0, so entries with no delay still fire while delayed ones
// wait.
double AdMediation::Now() {
    return Engine::Current() ? Time::State().realSeconds : 0.0;
}

// The reference stays good until Reset empties the optional; the next call then loads the settings
// afresh.
HouseAdSettings& AdMediation::settings() {
    if (!settings_) settings_ = HouseAdSettings::Load();
    return *settings_;
}

const HouseAdSettings& AdMediation::settings() const {
    if (!settings_) settings_ = HouseAdSettings::Load();
    return *settings_;
}

void AdMediation::UseSettings(HouseAdSettings s) {
    settings_ = std::move(s);
}

void AdMediation::SetSdkKey(const std::string& key) {
    key_ = key;
}

void AdMediation::InitializeSdk() {
    if (initialized_) {
        Later(0, [this] { OnSdkInitialized.Invoke(); });
        return;
    }
    if (initializing_) return;  // the one completion reaches every subscriber
    initializing_ = true;
    if (key_.empty()) Log::Warning("Ad SDK: initialising without an SDK key");
    // Until this entry fires, loads still fail as not initialised.
    Later(settings().initLatency, [this] {
        initializing_ = false;
        initialized_ = true;
        OnSdkInitialized.Invoke();
    });
}

// The result is fixed during this call and only its delivery waits for loadLatency. A load made
// just before initialisation completes therefore fails, even if the SDK is ready by the time the
// callback goes out.
void AdMediation::Load(const std::string& adUnitId, AdFormat format) {
    AdUnit& unit = units_[adUnitId];
    UnitStatus& s = unit.status;
    s.adUnitId = adUnitId;
    s.format = format;
    if (s.state == UnitState::Loading) return;  // one load at a time per unit
    // An ad that is already loaded is announced again without counting an attempt or taking a new
    // creative.
    if (s.state == UnitState::Ready) {
        const AdInfo info = InfoOf(unit, {});
        Later(0, [this, adUnitId, info, format] { CallbacksOf(format).OnAdLoaded.Invoke(adUnitId, info); });
        return;
    }
    if (s.state == UnitState::NotLoaded) s.state = UnitState::Loading;
    ++s.loadAttempts;

    HouseAdSettings& set = settings();
    // The first check that applies wins. A scripted failure comes before the random draw and
    // leaves the generator alone, so scripting one does not shift the fill results of later loads.
    std::optional<AdError> error;
    if (!initialized_)
        error = AdError{kNotInitialized, "the SDK is not initialised"};
    else if (!IsAdUnitId(adUnitId))
        error = AdError{kInvalidAdUnit, "the ad unit id is not 16 hexadecimal digits"};
    else if (int& scripted = format == AdFormat::Rewarded ? set.failRewardedLoads : set.failInterstitialLoads;
             scripted > 0) {
        --scripted;
        error = AdError{set.failureCode, "the load failed"};
    } else if (std::uniform_real_distribution<float>(0, 1)(fillDraws_) >= set.fillRate) {
        // The draw lies in [0, 1), so a fill rate of 0 gives no ad at all.
        error = AdError{kNoFill, "no fill"};
    }
    // Creatives go round in order across both formats: with three, successive loads take 0, 1, 2,
    // 0. A load that fails uses up its turn as well.
    const HouseAdCreative creative = set.creatives.empty()
                                         ? HouseAdSettings::DefaultCreative()
                                         : set.creatives[nextCreative_++ % set.creatives.size()];
    // Everything is captured by value since the call has returned by then, and the unit is looked
    // up again by its id.
    Later(set.loadLatency, [this, adUnitId, format, error, creative] {
        AdUnit& u = units_[adUnitId];
        if (u.status.state == UnitState::Loading)
            u.status.state = error ? UnitState::NotLoaded : UnitState::Ready;
        if (error) {
            ++u.status.failedLoads;
            u.status.lastError = *error;
            CallbacksOf(format).OnAdLoadFailed.Invoke(adUnitId, *error);
        } else {
            u.creative = creative;
            CallbacksOf(format).OnAdLoaded.Invoke(adUnitId, InfoOf(u, {}));
        }
    });
}

// The format has to match too: a unit loaded as an interstitial is not ready as a rewarded ad.
// Asking does not create an entry for an unknown id.
bool AdMediation::IsReady(const std::string& adUnitId, AdFormat format) const {
    auto it = units_.find(adUnitId);
    return it != units_.end() && it->second.status.format == format &&
           it->second.status.state == UnitState::Ready;
}

AdInfo AdMediation::InfoOf(const AdUnit& unit, const std::string& placement) const {
    AdInfo info;
    info.adUnitId = unit.status.adUnitId;
    info.format = unit.status.format;
    info.placement = placement;
    info.creative = unit.creative.title;
    info.revenue = unit.status.format == AdFormat::Rewarded ? settings().rewardedRevenue
                                                            : settings().interstitialRevenue;
    return info;
}

void AdMediation::Show(const std::string& adUnitId, const std::string& placement, AdFormat format) {
    AdUnit& unit = units_[adUnitId];
    unit.status.adUnitId = adUnitId;
    unit.status.lastPlacement = placement;
    // Built before the checks so that a refused show can report the placement as well.
    const AdInfo info = InfoOf(unit, placement);
    // The outer lambda may capture by reference because it runs only within this call; the queued
    // one outlives it and holds copies.
    auto fail = [&](AdError error) {
        unit.status.lastError = error;
        Later(0, [this, adUnitId, error, info, format] {
            CallbacksOf(format).OnAdDisplayFailed.Invoke(adUnitId, error, info);
        });
    };
    // The open debugger blocks an ad in the same way as another card.
    if (showing_ != Showing::Nothing) return fail({kAlreadyShowing, "another ad screen is up"});
    if (!IsReady(adUnitId, format)) return fail({kNotReady, "no ad is ready for this unit"});
    HouseAdSettings& set = settings();
    // A scripted display failure uses up the loaded ad, so the unit needs a new load. The two
    // refusals above leave its state alone.
    if (set.failDisplays > 0) {
        --set.failDisplays;
        unit.status.state = UnitState::NotLoaded;
        return fail({set.failureCode, "the ad could not be shown"});
    }
    unit.status.state = UnitState::Showing;
    showing_ = format == AdFormat::Rewarded ? Showing::Rewarded : Showing::Interstitial;
    // The card works from these copies, so its click and hide callbacks carry the same info as its
    // display callback, whatever happens to the unit or the settings meanwhile.
    shownUnit_ = adUnitId;
    shownInfo_ = info;
    shownCreative_ = unit.creative;
    shownAt_ = Now();
    rewardGranted_ = false;
    pressOnClose_.clear();
    ShowOverlay();
    // One queue entry delivers both, which keeps revenue directly behind display.
    Later(0, [this, adUnitId, info, format] {
        CallbacksOf(format).OnAdDisplayed.Invoke(adUnitId, info);
        CallbacksOf(format).OnAdRevenuePaid.Invoke(adUnitId, info);
    });
}

void AdMediation::ShowMediationDebugger() {
    if (showing_ != Showing::Nothing) return;
    showing_ = Showing::Debugger;
    shownAt_ = Now();
    pressOnClose_.clear();
    ShowOverlay();
}

// A negative delay counts as none. The running order number separates entries due at the same
// moment, which is what keeps callbacks in the order they were caused.
void AdMediation::Later(double delay, std::function<void()> fire) {
    pending_.push_back({Now() + std::max(delay, 0.0), nextOrder_++, std::move(fire)});
}

float AdMediation::ShownSeconds() const {
    return showing_ == Showing::Nothing ? 0.0f : static_cast<float>(Now() - shownAt_);
}

// With interstitialCloseAfter at 5, an interstitial has no button at 4.9 s and has one at 5.0 s.
// Rewarded cards and the debugger have it from the start.
std::optional<gui::Rect> AdMediation::CloseButtonRect() const {
    if (showing_ == Showing::Nothing) return std::nullopt;
    if (showing_ == Showing::Interstitial && ShownSeconds() < settings().interstitialCloseAfter)
        return std::nullopt;
    return AdScreenView::CloseRect(Screen::width(), Screen::height());
}

std::optional<gui::Rect> AdMediation::AdRect() const {
    if (showing_ != Showing::Interstitial && showing_ != Showing::Rewarded) return std::nullopt;
    return AdScreenView::BodyRect(Screen::width(), Screen::height());
}

// The debugger has no unit and reports nothing. Closing an ad uses it up, so the unit must be
// loaded again before another Show.
void AdMediation::Close() {
    const Showing was = showing_;
    showing_ = Showing::Nothing;
    HideOverlay();
    if (was == Showing::Debugger || was == Showing::Nothing) return;
    const AdFormat format = was == Showing::Rewarded ? AdFormat::Rewarded : AdFormat::Interstitial;
    AdUnit& unit = units_[shownUnit_];
    if (unit.status.state == UnitState::Showing) unit.status.state = UnitState::NotLoaded;
    // Copied because another Show may overwrite the shown fields before the callback runs.
    const std::string adUnitId = shownUnit_;
    const AdInfo info = shownInfo_;
    Later(0, [this, adUnitId, info, format] { CallbacksOf(format).OnAdHidden.Invoke(adUnitId, info); });
}

// The cursor remembers how many of this frame's events are already handled, so a second Update in
// the same frame does not replay a press. A new frame number starts the list again.
void AdMediation::ReadPointers() {
    const std::uint64_t frame = Engine::Current() ? Time::frameCount() : 0;
    if (frame != inputFrame_) {
        inputFrame_ = frame;
        inputCursor_ = 0;
    }
    const auto& events = Input::pointerEvents();
    if (inputCursor_ > events.size()) inputCursor_ = 0;
    while (inputCursor_ < events.size()) {
        const PointerEvent e = events[inputCursor_++];
        // Events that arrive while nothing is up are still consumed, or a press made before Show
        // could reach the new card later in the frame.
        if (showing_ == Showing::Nothing) continue;
        const Vector2 at = TopLeft(e.position);
        // Worked out anew for each event, since an earlier one in this loop may have closed the
        // screen.
        const auto close = CloseButtonRect();
        const bool onClose = close && close->Contains(at);
        switch (e.type) {
            case PointerEvent::Type::Down:
                pressOnClose_[e.pointerId] = onClose;
                break;
            case PointerEvent::Type::Up: {
                auto it = pressOnClose_.find(e.pointerId);
                // The pointer went down before this screen opened, so its release means nothing
                // here.
                if (it == pressOnClose_.end()) break;
                const bool beganOnClose = it->second;
                pressOnClose_.erase(it);
                // A press must begin and end on the same side to count. During an interstitial's
                // countdown the button does not exist, so a finger put down there began outside;
                // if it lifts after the button appears, the card neither closes nor reports a
                // click.
                if (beganOnClose && onClose) {
                    Close();
                } else if (!beganOnClose && !onClose) {
                    const auto body = AdRect();
                    if (body && body->Contains(at)) {
                        const AdFormat format =
                            showing_ == Showing::Rewarded ? AdFormat::Rewarded : AdFormat::Interstitial;
                        const std::string adUnitId = shownUnit_;
                        const AdInfo info = shownInfo_;
                        Later(0, [this, adUnitId, info, format] {
                            CallbacksOf(format).OnAdClicked.Invoke(adUnitId, info);
                        });
                    }
                }
                break;
            }
            case PointerEvent::Type::Cancel:
                pressOnClose_.erase(e.pointerId);
                break;
            case PointerEvent::Type::Move:
                break;
        }
    }
}

void AdMediation::Update() {
    // The reward before the presses: an ad closed in the frame in which it reaches its end has been
    // watched, and its reward comes before its hiding.
    if (showing_ == Showing::Rewarded && !rewardGranted_ && ShownSeconds() >= settings().rewardedLength) {
        // Set before queuing so that each show grants once; the next Show clears it.
        rewardGranted_ = true;
        const std::string adUnitId = shownUnit_;
        const AdInfo info = shownInfo_;
        Later(0, [this, adUnitId, info] { Rewarded.OnAdReceivedReward.Invoke(adUnitId, AdReward{}, info); });
    }
    ReadPointers();
    // Callbacks may ask for more; those due now go out in this round as well, in order.
    for (int round = 0; round < 16 && !pending_.empty(); ++round) {
        const double now = Now();
        // Due entries leave pending_ before any fires, because a handler may call Later and grow
        // that vector during the loop.
        std::vector<Pending> due;
        std::erase_if(pending_, [&](Pending& p) {
            if (p.due > now + 1e-9) return false;
            due.push_back(std::move(p));
            return true;
        });
        if (due.empty()) break;
        // An entry due at 1.0 with order 7 goes before one due at 1.2 with order 3.
        std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        for (Pending& p : due)
            p.fire();
    }
}

void AdMediation::Draw() const {
    switch (showing_) {
        case Showing::Nothing:
            return;
        case Showing::Debugger:
            AdScreenView::DrawDebugger(*this);
            return;
        case Showing::Interstitial:
        case Showing::Rewarded:
            AdScreenView::DrawCard(*this, shownCreative_, showing_ == Showing::Rewarded);
            return;
    }
}

std::unique_ptr<ScopedHook> AdMediation::Attach(Engine& engine) {
    // Updating first means a card closed by this frame's press is no longer drawn in it.
    return std::make_unique<ScopedHook>(engine.guiHooks, [this](Scene&) {
        Update();
        Draw();
    });
}

// The units come out sorted by id, as the map keeps them.
std::vector<AdMediation::UnitStatus> AdMediation::Units() const {
    std::vector<UnitStatus> out;
    for (const auto& [id, unit] : units_)
        out.push_back(unit.status);
    return out;
}

// Null for an id that was never loaded or shown. The pointer follows later changes of the unit and
// ends with Reset.
const AdMediation::UnitStatus* AdMediation::Unit(const std::string& adUnitId) const {
    auto it = units_.find(adUnitId);
    return it == units_.end() ? nullptr : &it->second.status;
}

void AdMediation::Reset() {
    HideOverlay();
    OnSdkInitialized.Clear();
    Interstitial.Clear();
    Rewarded.Clear();
    key_.clear();
    initialized_ = initializing_ = false;
    settings_.reset();
    units_.clear();
    pending_.clear();
    nextCreative_ = 0;
    // The same seed as the member's initialiser, so the fill results after a reset repeat those of
    // a fresh process.
    fillDraws_.seed(20240611u);
    showing_ = Showing::Nothing;
    rewardGranted_ = false;
    pressOnClose_.clear();
    inputCursor_ = 0;
}

}  // namespace engine
