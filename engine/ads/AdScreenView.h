#pragma once
// How the ad-mediation stand-in's screens look: the full-screen card of a house ad and the mediation
// debugger, laid out from the screen size in pixels (top-left origin) so that both fit a screen held
// either way, drawn with the GUI's draw surface.

#include <string>

#include "engine/ads/HouseAdSettings.h"
#include "engine/gui/Rect.h"

namespace engine {

class AdMediation;

class AdScreenView {
  public:
    // The close button, top right.
    static gui::Rect CloseRect(int width, int height);
    // The part of a card where a tap is a click on the ad: everything below the top strip.
    static gui::Rect BodyRect(int width, int height);

    // Whole seconds of `seconds` left, rounded up, as the card shows them ("0" for none). Any float,
    // however long the settings make a countdown.
    static std::string SecondsLeft(float seconds);

    static void DrawCard(const AdMediation& sdk, const HouseAdCreative& creative, bool rewarded);
    static void DrawDebugger(const AdMediation& sdk);
};

}  // namespace engine
