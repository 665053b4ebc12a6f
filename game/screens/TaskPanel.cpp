/*
 * Passes the starting counts and the later decreases on to the three counters and keeps no numbers
 * of its own; a counter that is not set is skipped, so a screen can do without it.
 */
#include "game/screens/TaskPanel.h"

#include "engine/core/Reflection.h"
#include "game/screens/TaskView.h"

namespace firebrigade {

void TaskPanel::Reflect(engine::TypeBuilder& b) {
    b.Field("fire", &TaskPanel::fire).Field("cats", &TaskPanel::cats).Field("hostages", &TaskPanel::hostages);
}

void TaskPanel::Initialize(int fireCount, int catsCount, int hostagesCount) {
    if (fire) fire->Initialize(fireCount);
    if (cats) cats->Initialize(catsCount);
    if (hostages) hostages->Initialize(hostagesCount);
}

void TaskPanel::DecreaseFire() {
    if (fire) fire->Decrease();
}

void TaskPanel::DecreaseCats() {
    if (cats) cats->Decrease();
}

void TaskPanel::DecreaseHostages() {
    if (hostages) hostages->Decrease();
}

}  // namespace firebrigade
