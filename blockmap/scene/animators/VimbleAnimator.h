#pragma once
// Makes the map under its own object appear block by block over a duration, or disappear in reverse.
// The object's children are layer objects and their children block objects, the hierarchy the map
// renderer and the generator's loader build. Each block gets its position normalised into the map's
// bounding box; GetSpreadAmount turns that into the moment the block starts to appear, and
// SetSpreadAmount shows, hides or scales the block for the current progress. This class switches
// blocks on along the map's x axis.
//
// A play is a timed sequence resumed at the end of each frame. It touches at most
// MAX_OPERATION_PER_FRAME + 1 blocks between two forced waits, however big the map, and drops a
// block from its working list once the block has reached its final state, so passes get cheaper as
// the play advances. Positions and the bounding box are taken once when a play starts.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"

namespace VimbleMapEditor::Core {

class VimbleRenderer;

class VimbleAnimator : public engine::Component {
  public:
    static constexpr float TIME_GAP = 0.01f;
    static constexpr int32_t MAX_OPERATION_PER_FRAME = 16384;
    // The one wait every step of a play ends with: the end of the current frame, after drawing.
    static const engine::WaitEndOfFrame WAIT_FOR_END_OF_FRAME;

    ~VimbleAnimator() override = default;

    float Duration() const { return m_Duration; }
    void SetDuration(float value) { m_Duration = value; }
    bool PlayOnStart() const { return m_PlayOnStart; }
    void SetPlayOnStart(bool value) { m_PlayOnStart = value; }

    // Builds the map up (Play) or takes it down (PlayInverse) from the start, stopping a running play.
    void Play();
    void PlayInverse();
    // Ends the running play where it is; blocks keep their current state.
    void Stop();
    // A play is running (the engine also ends plays when the object is switched off).
    bool IsPlaying() const { return static_cast<bool>(PlayingCor) && RunningSequenceCount() > 0; }
    engine::SequenceHandle PlayingSequence() const { return PlayingCor; }

    // The play itself; its first step (collecting the blocks, the first pass) runs inside the call
    // that starts it.
    engine::Sequence PlayLogic(bool active, float startTime, float endTime);

    virtual void BeforePlay() {}
    virtual void AfterPlay() {}
    // When a block at normalised position n (0 … 1 per axis of the map's box) starts to appear.
    virtual float GetSpreadAmount(const engine::Vector3& normalisedPosition);
    // Shows the block for `amount` (progress minus its spread): hidden at ≤ 0. Returns 1 when the
    // block is fully shown, −1 when fully hidden, 0 in between.
    virtual int32_t SetSpreadAmount(engine::Transform& block, float amount);

    engine::Transform& GetMapRoot() { return transform(); }
    static int GetChildCount(const engine::Transform& t) { return t.childCount(); }
    static engine::Transform& GetChild(const engine::Transform& t, int index) { return *t.GetChild(index); }
    static engine::Vector3 GetLocalPosition(const engine::Transform& t) { return t.localPosition(); }

    // l when l equals r (an empty range keeps its lower bound), else the linear map of t from
    // [l, r] onto [newL, newR], not clamped.
    static float Remap(float l, float r, float newL, float newR, float t);

    void OnStart();

    static void Reflect(engine::TypeBuilder& b);

  protected:
    // Equal up to a millionth of the larger magnitude.
    static bool Approximately(float a, float b);

    bool m_PlayOnStart = true;
    float m_Duration = 1;
    engine::SequenceHandle PlayingCor;

  private:
    struct Entry {
        // Weak: a block destroyed while the play runs is dropped instead of touched.
        engine::Ref<engine::Transform> block;
        engine::Vector3 position;
    };
    struct PlayState {
        bool active = true;
        std::vector<Entry> blocks;
        engine::Vector3 min{0}, max{0};
        // The map renderer on the same object, told that its block objects change under it.
        engine::Ref<VimbleRenderer> renderer;
    };

    void Start(bool active);
    // Applies `amount01` to one block; true when the block is done (fully shown when building up,
    // fully hidden when taking down, or gone) and may leave the working list.
    bool Operate(const PlayState& state, const Entry& entry, float amount01);
};

}  // namespace VimbleMapEditor::Core
