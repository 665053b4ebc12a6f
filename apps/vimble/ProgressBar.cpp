/*
 * Turns progress fractions into whole percents and prints only when the percent changes; Finish
 * then closes the line that the redrawn bar leaves open.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cmath>

ProgressBar::ProgressBar(std::FILE* out, bool interactive, std::string label)
    : out_(out), interactive_(interactive), label_(std::move(label)) {}

void ProgressBar::Report(float value) {
    const int percent = static_cast<int>(std::floor(std::clamp(value, 0.0f, 1.0f) * 100.0f));
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    if (!interactive_) {
        std::fprintf(out_, "%s: %d%%\n", label_.c_str(), percent);
        return;
    }
    constexpr int kWidth = 40;
    // Rounds down: 50% fills 20 cells and 99% fills 39, so the last cell waits for 100%.
    const int filled = percent * kWidth / 100;
    std::fprintf(out_, "\r%s [%s%s] %3d%%", label_.c_str(),
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), percent);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (interactive_ && drawn_) std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = false;
}
