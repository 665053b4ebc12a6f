/*
 * Turns texts such as "halfway+0.5=play.png" into cues and, asked once per drawn frame, names the
 * picture file that is due. Add keeps a parsed cue and its text side by side. Due starts a cue's
 * clock on the first frame on which Holds finds its moment, lets it run whatever the scene does
 * next, and hands the file out once the delay has passed. Holds remembers the level and its
 * highest hazard count from one call to the next.
 */
#include "game/autoplay/PictureCues.h"

#include <cmath>

#include "engine/core/FromChars.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/level/Level.h"
#include "game/screens/UI.h"

namespace firebrigade {

namespace {

struct MomentName {
    const char* name;
    PictureCues::Moment moment;
};
constexpr MomentName kMoments[] = {
    {"menu", PictureCues::Moment::Menu},       {"play", PictureCues::Moment::Play},
    {"halfway", PictureCues::Moment::Halfway}, {"won", PictureCues::Moment::Won},
    {"success", PictureCues::Moment::Success},
};

bool Shown(const engine::Ref<engine::SceneObject>& screen) {
    return screen && screen->activeInHierarchy();
}

size_t Remaining(const Level& level) {
    return level.Fires().size() + level.Hostages().size() + level.Cats().size();
}

}  // namespace

bool PictureCues::Parse(const std::string& text, Cue* cue, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = "'" + text + "': " + why +
                     " (write MOMENT[+SECONDS]=FILE with MOMENT one of menu, play, halfway, won, success)";
        return false;
    };
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return fail("no '=FILE'");
    Cue c;
    // The first '=' splits the text, so a file name may contain further ones.
    c.file = text.substr(equals + 1);
    if (c.file.empty()) return fail("no file after '='");
    std::string when = text.substr(0, equals);
    if (const size_t plus = when.find('+'); plus != std::string::npos) {
        const std::string seconds = when.substr(plus + 1);
        const char* end = seconds.data() + seconds.size();
        // The number has to fill all the text after '+': "0.5s" stops before the end and is
        // refused, as are an empty text, infinity and NaN.
        const auto [at, ec] = engine::FromChars(seconds.data(), end, c.delaySeconds);
        if (seconds.empty() || ec != std::errc() || at != end || !std::isfinite(c.delaySeconds) ||
            c.delaySeconds < 0 || c.delaySeconds > 100000)
            return fail("'" + seconds + "' is not a number of seconds from 0 to 100000");
        when.resize(plus);
    }
    for (const MomentName& m : kMoments) {
        if (when == m.name) {
            c.moment = m.moment;
            *cue = c;
            return true;
        }
    }
    return fail("no moment called '" + when + "'");
}

bool PictureCues::Add(const std::string& text, std::string* error) {
    Cue cue;
    if (!Parse(text, &cue, error)) return false;
    // Both vectors grow together, because Pending finds a cue's text by the cue's index.
    cues_.push_back(cue);
    texts_.push_back(text);
    return true;
}

bool PictureCues::Holds(Moment moment, const engine::Scene& scene) {
    const Level* level = scene.FindComponent<Level>();
    const UI* ui = scene.FindComponent<UI>();
    if (moment == Moment::Menu) return ui && Shown(ui->menuGO);
    if (moment == Moment::Play) return ui && Shown(ui->inGameGO);
    if (moment == Moment::Success) return ui && Shown(ui->finishSuccessScreen);
    if (!level) return false;
    if (moment == Moment::Won) return level->LvlFinishedSuccess();

    // Halfway: the most hazards seen in this level is what it started with (its lists are filled as
    // the scene starts).
    if (level != level_) {
        level_ = level;
        hazardsAtStart_ = 0;
    }
    const size_t remaining = Remaining(*level);
    hazardsAtStart_ = std::max(hazardsAtStart_, remaining);
    // Doubling avoids the rounding of a division: of 7 hazards, 4 left gives 8 <= 7, not yet
    // halfway, and 3 left gives 6 <= 7, halfway. A level in which none were seen never gets there.
    return hazardsAtStart_ > 0 && remaining * 2 <= hazardsAtStart_;
}

std::string PictureCues::Due(const engine::Scene& scene, float frameSeconds) {
    std::string due;
    const bool drawn = !sceneReplaced_;  // the scene asked about is the one in the picture
    // The flag holds back new moments for one call; clocks already running still advance in it.
    sceneReplaced_ = false;
    for (Cue& cue : cues_) {
        if (cue.taken) continue;
        // A clock started in this call stays at 0 until the next one, so a cue without a delay is
        // due on the very frame its moment comes.
        if (cue.since >= 0)
            cue.since += frameSeconds;
        else if (drawn && Holds(cue.moment, scene))
            cue.since = 0;
        // The small slack lets a sum of frame times that rounding left just under the delay still
        // count. Once a file is chosen, other due cues stay untaken for later calls.
        if (due.empty() && cue.since >= 0 && cue.since + 1e-4f >= cue.delaySeconds) {
            cue.taken = true;
            due = cue.file;
        }
    }
    return due;
}

bool PictureCues::done() const {
    for (const Cue& cue : cues_)
        if (!cue.taken) return false;
    return true;
}

std::vector<std::string> PictureCues::Pending() const {
    std::vector<std::string> pending;
    for (size_t i = 0; i < cues_.size(); ++i)
        if (!cues_[i].taken) pending.push_back(texts_[i]);
    return pending;
}

}  // namespace firebrigade
