#pragma once
// The level's countdown. It shows the time left as minutes and seconds ("01:15") and on the slider of
// its own object, and raises OnTimerEnded when the time runs out. The screen controller starts the
// countdown after the intro, stops it on a win and adds time after a loss.
//
// The countdown subtracts each frame's scaled time and waits as long again. It notes the time left
// when it starts as its bound and counts the frame times it waited from -1; it stops by itself when
// that count reaches the bound. Undisturbed, the time runs out about a second earlier; time added
// while it runs raises the time left but not its bound, so it then ends with time left and raises
// nothing. Two countdowns at once each subtract, and the first to reach zero stops both.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Sequence.h"

namespace engine::ui {
class Label;
class Slider;
}  // namespace engine::ui

namespace firebrigade {

class Timer : public engine::Component {
  public:
    engine::Ref<engine::ui::Slider> slider;  // the slider on this object, taken at the start
    float initialTime = 90;                  // seconds
    engine::Ref<engine::ui::Label> timerText;
    float currentTime = 0;
    bool timerEnded = false;
    engine::Event OnTimerEnded;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();

    // Back to the full time, shown; the slider and the ended flag stay as they are.
    void ResetTimer();
    // Clears the ended flag and adds `time` seconds; nothing is shown until a countdown runs.
    void AddTime(float time);
    // Starts a countdown on this component.
    void StartTimer();
    engine::Sequence StartTimerCor();
    // Ends every timed sequence of this component, the countdowns included.
    void StopTimer();

    // "MM:SS" of `seconds` rounded to the millisecond (halves away from zero), minutes modulo 60.
    static std::string Format(float seconds);

  private:
    void Show();
};

}  // namespace firebrigade
