#pragma once
// The interstitial between levels: the next-level control calls Show before it moves on. An ad is
// shown only once a level has been won, and not within a minute (real time) of the last one shown
// in this run; when no interstitial is ready nothing is asked for, so the next level may show one.

#include <string>

#include "engine/core/Component.h"

namespace firebrigade {

class HomeScreen;
class Level;

class InterstitialBreak : public engine::Component {
  public:
    engine::Ref<HomeScreen> homeScreen;
    engine::Ref<Level> level;
    std::string placement = "level_end";
    float minimumGap = 60;  // seconds between two interstitials

    static void Reflect(engine::TypeBuilder& b);

    void Show();

    // Forgets the last interstitial of the run (tests).
    static void ResetPacing();
};

}  // namespace firebrigade
