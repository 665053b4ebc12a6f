/*
 * Counts the time left down in a sequence that takes off a frame's time, shows the result and
 * raises the event at zero. Resetting or adding time changes the number only; a countdown has to
 * be started separately.
 */
#include "game/screens/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

namespace firebrigade {

namespace {

// At least two digits, a minus sign in front of negative values.
std::string TwoDigits(long long v) {
    const long long magnitude = std::llabs(v);
    std::string digits = std::to_string(magnitude);
    // Padding goes on before the sign, so -5 becomes "-05".
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

}  // namespace

void Timer::Reflect(engine::TypeBuilder& b) {
    b.Field("slider", &Timer::slider)
        .Field("initialTime", &Timer::initialTime)
        .Field("timerText", &Timer::timerText)
        .Field("currentTime", &Timer::currentTime)
        .Field("timerEnded", &Timer::timerEnded)
        .Field("OnTimerEnded", &Timer::OnTimerEnded);
}

std::string Timer::Format(float seconds) {
    // Beyond this the milliseconds no longer fit the integer arithmetic below.
    constexpr double kLimit = 9e15;
    double ms = std::round(static_cast<double>(seconds) * 1000.0);
    // NaN and infinity have no integer value to convert to, so they show as "00:00".
    if (!std::isfinite(ms)) ms = 0;
    ms = std::clamp(ms, -kLimit, kLimit);
    const auto total = static_cast<long long>(ms);
    // Division drops the remainder: 75 s is 75000 ms, giving 1 and 75 % 60 = 15, "01:15", while
    // 59.9 s still shows "00:59".
    return TwoDigits(total / 60000 % 60) + ":" + TwoDigits(total / 1000 % 60);
}

void Timer::OnStart() {
    slider = object().Find<engine::ui::Slider>();
    ResetTimer();
}

void Timer::ResetTimer() {
    currentTime = initialTime;
    if (timerText) timerText->SetText(Format(initialTime));
}

void Timer::AddTime(float time) {
    timerEnded = false;
    currentTime += time;
}

void Timer::StartTimer() {
    StartSequence(StartTimerCor());
}

engine::Sequence Timer::StartTimerCor() {
    // Started with 90 s left, the loop may wait about 91 s before it gives up, so the time reaches
    // zero first.
    const float bound = currentTime;
    float counter = -1;
    while (counter < bound) {
        currentTime -= engine::Time::frameSeconds();
        Show();
        if (currentTime <= 0) {
            // Flag and zero are set before the event, so its handlers find the timer already
            // ended.
            timerEnded = true;
            currentTime = 0;
            OnTimerEnded();
            StopAllSequences();  // this countdown ends at its next wait
        }
        co_await engine::WaitSeconds{engine::Time::frameSeconds()};
        counter += engine::Time::frameSeconds();
    }
}

void Timer::StopTimer() {
    StopAllSequences();
}

void Timer::Show() {
    if (timerText) timerText->SetText(Format(currentTime));
    if (slider) slider->SetValue(currentTime);
}

}  // namespace firebrigade
