#pragma once
// Pictures taken when something happens in a level rather than on a frame number, so that a
// script gets the menu, the play and the finish of any level however its timing changes:
//
//   PictureCues cues;
//   cues.Add("halfway+0.5=play.png");  // half a second after half the level's hazards are dealt with
//   options.screenshotDue = [&] { return cues.Due(engine.scene(), engine.time().unscaledFrameSeconds); };
//
// A cue is MOMENT[+SECONDS]=FILE. The moments: "menu" (the menu screen is up), "play" (the in-game
// screen is up), "halfway" (at least half of the fires, hostages and cats the level started with
// are dealt with), "won" (the level is won), "success" (the success screen is up). Each cue is
// taken once, on the first frame at least SECONDS after its moment first came, whether or not the
// moment still holds then.

#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace firebrigade {

class Level;

class PictureCues {
  public:
    enum class Moment { Menu, Play, Halfway, Won, Success };
    struct Cue {
        Moment moment = Moment::Menu;
        float delaySeconds = 0;
        std::string file;
        bool taken = false;
        float since = -1;  // seconds since the moment came; below 0 while it has not
    };

    // Reads "MOMENT[+SECONDS]=FILE"; false with the reason in `error` for anything else.
    static bool Parse(const std::string& text, Cue* cue, std::string* error);
    bool Add(const std::string& text, std::string* error = nullptr);

    // Called once per drawn frame with the seconds it took: the file of a cue due now (one per
    // frame; a second one due at the same time follows on the next frame), or empty.
    std::string Due(const engine::Scene& scene, float frameSeconds);
    // Called when a scene has replaced the one just drawn (scenes change at the end of a frame, after
    // the drawing): the picture of this frame shows the scene that went, so no moment of the new one
    // is looked for before its own first frame.
    void SceneReplaced() { sceneReplaced_ = true; }

    bool empty() const { return cues_.empty(); }
    bool done() const;
    // The cues not taken yet, as they were written.
    std::vector<std::string> Pending() const;

    const std::vector<Cue>& cues() const { return cues_; }

  private:
    bool Holds(Moment moment, const engine::Scene& scene);

    std::vector<Cue> cues_;
    std::vector<std::string> texts_;
    const Level* level_ = nullptr;
    size_t hazardsAtStart_ = 0;
    bool sceneReplaced_ = false;
};

}  // namespace firebrigade
