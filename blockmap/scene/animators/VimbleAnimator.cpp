/*
 * Shows or hides a map's blocks step by step in a resumable sequence. Both play directions go
 * through Start, which ends the running sequence and launches PlayLogic. PlayLogic collects the
 * blocks and their bounds, then makes timed passes in which Operate sets the progress against a
 * block's spread and reports whether the block is finished. Subclasses shape the effect by
 * overriding the hooks around and inside those passes. PlayingCor ties it together: Start stores
 * it, Stop and the end of a play clear it.
 */
#include "blockmap/scene/animators/VimbleAnimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace VimbleMapEditor::Core {

const engine::WaitEndOfFrame VimbleAnimator::WAIT_FOR_END_OF_FRAME{};

void VimbleAnimator::Reflect(engine::TypeBuilder& b) {
    b.Field("m_PlayOnStart", &VimbleAnimator::m_PlayOnStart).Field("m_Duration", &VimbleAnimator::m_Duration);
}

void VimbleAnimator::OnStart() {
    if (m_PlayOnStart) Play();
}

void VimbleAnimator::Play() {
    Start(true);
}

void VimbleAnimator::PlayInverse() {
    Start(false);
}

void VimbleAnimator::Start(bool active) {
    Stop();
    // A play that finishes within its first step has cleared the handle already; the handle of the
    // finished sequence is stored afterwards, and a later Stop merely clears it.
    PlayingCor = StartSequence(PlayLogic(active, 0, m_Duration));
}

void VimbleAnimator::Stop() {
    if (!PlayingCor) return;
    StopSequence(PlayingCor);
    PlayingCor = {};
}

bool VimbleAnimator::Approximately(float a, float b) {
    // The tiny floor matters for zeros: comparing 0 with 0 would otherwise test 0 < 0 and fail.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                       std::numeric_limits<float>::denorm_min() * 8);
}

float VimbleAnimator::Remap(float l, float r, float newL, float newR, float t) {
    if (l == r) return l;
    return newL + (newR - newL) * ((t - l) / (r - l));
}

float VimbleAnimator::GetSpreadAmount(const engine::Vector3& normalisedPosition) {
    return normalisedPosition.x;
}

int32_t VimbleAnimator::SetSpreadAmount(engine::Transform& block, float amount) {
    const bool show = amount > 0;
    block.object().SetActive(show);
    return show ? 1 : -1;
}

bool VimbleAnimator::Operate(const PlayState& state, const Entry& entry, float amount01) {
    engine::Transform* block = entry.block.Get();
    if (!block) return true;
    // Told before every block, as a reload may come between two steps of a play.
    if (VimbleRenderer* renderer = state.renderer.Get()) renderer->BlockObjectsChanged();
    const engine::Vector3& p = entry.position;
    const engine::Vector3 n(Remap(state.min.x, state.max.x, 0, 1, p.x),
                            Remap(state.min.y, state.max.y, 0, 1, p.y),
                            Remap(state.min.z, state.max.z, 0, 1, p.z));
    const int32_t result = SetSpreadAmount(*block, amount01 - GetSpreadAmount(n));
    // A partial result of 0 matches neither direction, so the block stays listed for the next
    // pass.
    return state.active ? result == 1 : result == -1;
}

engine::Sequence VimbleAnimator::PlayLogic(bool active, float startTime, float endTime) {
    BeforePlay();

    PlayState state;
    state.active = active;
    // Reversed extremes let the first block set both bounds; with no blocks min stays above max,
    // which the axis test below detects.
    state.min = engine::Vector3(std::numeric_limits<float>::max());
    state.max = engine::Vector3(-std::numeric_limits<float>::max());
    engine::Transform& root = GetMapRoot();
    state.renderer = root.object().Find<VimbleRenderer>();
    for (int l = 0; l < GetChildCount(root); ++l) {
        engine::Transform& layer = GetChild(root, l);
        for (int b = 0; b < GetChildCount(layer); ++b) {
            engine::Transform& block = GetChild(layer, b);
            const engine::Vector3 p = GetLocalPosition(block);
            state.blocks.push_back({&block, p});
            state.min = glm::min(state.min, p);
            state.max = glm::max(state.max, p);
        }
    }
    // The budget carries over from pass to pass: with 10000 blocks, the first forced wait comes
    // after 6385 blocks of the second pass.
    int32_t operationLimitIndex = MAX_OPERATION_PER_FRAME;

    bool empty = false;
    for (int axis = 0; axis < 3; ++axis)
        if (state.min[axis] > state.max[axis] && !Approximately(state.min[axis], state.max[axis]))
            empty = true;

    if (!empty) {
        // Starting a gap early puts a build-up from 0 to 1 at progress -0.01, so the first pass
        // hides even a block with spread 0.
        float time = startTime - TIME_GAP;
        const float from = active ? 0.0f : 1.0f, to = active ? 1.0f : 0.0f;
        while (time < endTime + TIME_GAP && !state.blocks.empty()) {
            const float amount01 = Remap(startTime, endTime, from, to, time);
            // One walk over the list that keeps the unfinished entries in order: entries before
            // `kept` are the survivors, entries from `next` on are not visited yet. Nothing else
            // sees the list, so a forced wait in the middle of the walk is harmless.
            size_t kept = 0;
            for (size_t next = 0; next < state.blocks.size(); ++next) {
                const bool done = Operate(state, state.blocks[next], amount01);
                if (!done) {
                    if (kept != next) state.blocks[kept] = std::move(state.blocks[next]);
                    ++kept;
                }
                if (--operationLimitIndex < 0) {
                    operationLimitIndex = MAX_OPERATION_PER_FRAME;
                    co_await WAIT_FOR_END_OF_FRAME;
                }
            }
            state.blocks.resize(kept);
            co_await WAIT_FOR_END_OF_FRAME;
            // Time advances once per pass, so frames spent in forced waits inside the walk are not
            // counted.
            time += engine::Time::frameSeconds();
        }
    }

    const float d = std::max(m_Duration, 0.0001f);
    // Overshoots the end for blocks still listed: with duration 1 a build-up gets 1.01, enough to
    // show a block with spread 1, and a take-down gets -0.01, which hides one with spread 0.
    const float amount = active ? (endTime + TIME_GAP) / d : (startTime - TIME_GAP) / d;
    for (const Entry& entry : state.blocks)
        Operate(state, entry, amount);
    AfterPlay();
    PlayingCor = {};
}

}  // namespace VimbleMapEditor::Core
