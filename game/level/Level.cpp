/*
 * Runs a level from its three lists of open work. Hazards call the Decrease methods, which shorten
 * a list, raise the matching event and advance the tutorial pointer; OnFrame turns three empty
 * lists into a win. Money earned gathers in moneyCount and reaches the stored progress through
 * SaveMoney, while purchases work on the stored gold directly. Counter and money sums use wrapping
 * arithmetic, so extreme values do not overflow.
 */
#include "game/level/Level.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/crew/Joystick.h"
#include "game/flow/LoadSystem.h"
#include "game/flow/SaveLoad.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Fire.h"
#include "game/hazards/HostageController.h"
#include "game/level/Tutorial.h"
#include "game/services/AnalyticsInitializer.h"
#include "game/sound/Sound.h"

namespace firebrigade {

namespace {

// Erases the first match; an item that is not listed leaves the list unchanged, so a repeated
// report is harmless to it.
template <class T>
void RemoveFrom(std::vector<engine::Ref<T>>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), engine::Ref<T>(item));
    if (it != list.end()) list.erase(it);
}

}  // namespace

void Level::Reflect(engine::TypeBuilder& b) {
    b.Field("OnLoose", &Level::OnLoose)
        .Field("OnWin", &Level::OnWin)
        .Field("OnFireRemove", &Level::OnFireRemove)
        .Field("OnHostageRemove", &Level::OnHostageRemove)
        .Field("OnCatRemove", &Level::OnCatRemove)
        .Field("levelCount", &Level::levelCount)
        .Field("tutorial", &Level::tutorial)
        .Field("firemen", &Level::firemen)
        .Field("followedObject", &Level::followedObject)
        .Field("fires", &Level::fires)
        .Field("hostages", &Level::hostages)
        .Field("cats", &Level::cats)
        .Field("soundManager", &Level::soundManager)
        .Field("moneyCount", &Level::moneyCount)
        .Field("tuthostageCount", &Level::tuthostageCount)
        .Field("tutcatsCount", &Level::tutcatsCount)
        .Field("lvlFinishedSuccess", &Level::lvlFinishedSuccess)
        .Field("lvlFinishedUnsuccess", &Level::lvlFinishedUnsuccess);
}

void Level::OnStart() {
    if (followedObject) {
        // The slots must exist before the spawner runs, because it receives them here. Without a
        // followed object no crew is initialized.
        auto& slots = followedObject->Initialize();
        if (firemen) firemen->Initialize(slots, followedObject, soundManager);
        // The handler captures its own reference to the joystick and tests it, so it does not
        // depend on the followed object still being there.
        engine::Ref<Joystick> stick = followedObject->joystick;
        OnLoose += [stick] {
            if (stick) stick->Reset();
        };
    }
    // Three stored upgrades become a scale of 0.3, which gives the fire a divisor of 5.2 instead
    // of 5.5.
    for (const auto& fire : fires)
        if (fire)
            fire->Initialize(this,
                             static_cast<float>(SaveLoad::Load().fireFightSpeed) * kFireFightScaleFactor,
                             soundManager);
    for (const auto& cat : cats)
        if (cat) cat->Initialize(*this);
    for (const auto& hostage : hostages)
        if (hostage) hostage->Initialize(*this);
    if (tutorial) {
        AnalyticsInitializer::SendTutorialStartedEvent();
        OnWin += [] { AnalyticsInitializer::SendTutorialEndedEvent(); };
    }
    AnalyticsInitializer::SendLevelStartedEvent(levelCount);
}

// The test is on list length, so an entry whose reference is empty still holds back the win. Once
// won, the setter ignores the calls of later frames.
void Level::OnFrame() {
    if (fires.empty() && hostages.empty() && cats.empty()) LvlFinishedSuccess(true);
}

void Level::LvlFinishedSuccess(bool value) {
    if (value == lvlFinishedSuccess) return;
    // Stored before the event is raised, so handlers read the new value and a nested call with the
    // same value returns at once.
    lvlFinishedSuccess = value;
    if (value) OnWin.Invoke();
}

void Level::LvlFinishedUnsuccess(bool value) {
    if (value == lvlFinishedUnsuccess) return;
    lvlFinishedUnsuccess = value;
    if (!value) return;
    OnLoose.Invoke();
    engine::Log::Info("unsuccess called");
}

// The fire leaves the list first, so the event handlers and the pointer choice see what remains.
// Its reward is not added here but in AddMoney.
void Level::DecreaseFire(Fire* fireToRemove) {
    RemoveFrom(fires, fireToRemove);
    OnFireRemove.Invoke();
    TutorialStep();
}

void Level::DecreaseHostage(HostageController* hostageToRemove) {
    RemoveFrom(hostages, hostageToRemove);
    OnHostageRemove.Invoke();
    TutorialStep();
    // Added last, so handlers of the removal event still see the old sum.
    moneyCount = GameData::WrappingAdd(moneyCount, kReward);
}

void Level::DecreaseCats(Cat* catToRemove) {
    RemoveFrom(cats, catToRemove);
    OnCatRemove.Invoke();
    TutorialStep();
    moneyCount = GameData::WrappingAdd(moneyCount, kReward);
}

void Level::DecreaseDoors() {
    TutorialStep();
}

bool Level::HasTutorial() const {
    return static_cast<bool>(tutorial);
}

void Level::ForgetTutorialDoor(const engine::Transform& door) {
    if (!tutorial) return;
    // Entries are cleared, not erased, because TutorialTarget finds doors by index: door 1 must
    // stay at index 1 when door 0 is gone.
    for (auto& entry : tutorial->doors)
        if (entry.Get() == &door) entry = nullptr;
}

void Level::TutorialStep() {
    if (tutorial) tutorial->IncreaseCounter(TutorialTarget());
}

// A door marked for destruction can still be referenced until it is removed, so it is ruled out
// here explicitly.
bool Level::Standing(const engine::Ref<engine::Transform>& door) {
    return door && !door->object().IsBeingDestroyed();
}

// The first matching case wins: a fire, door 0, the first hostage before any bump, the safe zone
// from the second bump on, door 1, then a cat. With exactly one bump both hostage cases are passed
// over and door 1 is tried next.
engine::Transform* Level::TutorialTarget() const {
    if (!tutorial) return nullptr;
    const auto& doors = tutorial->doors;
    const auto door = [&doors](size_t i) -> engine::Ref<engine::Transform> {
        // An index past the end counts as a missing door, so shorter door lists work.
        return i < doors.size() ? doors[i] : nullptr;
    };
    if (!fires.empty() && fires.front()) return &fires.front()->transform();
    if (Standing(door(0))) return door(0);
    if (!hostages.empty() && tuthostageCount <= 0 && hostages.front()) return &hostages.front()->transform();
    if (!hostages.empty() && tuthostageCount >= 2) return tutorial->safeZone;
    if (Standing(door(1))) return door(1);
    if (!cats.empty() && cats.front()) return &cats.front()->transform();
    return nullptr;
}

// Counts bumps, not distinct hostages. The first points to the second listed hostage, the second
// shows the safe zone, and later ones leave the pointer alone.
void Level::NextHostage() {
    tuthostageCount = GameData::WrappingAdd(tuthostageCount, 1);
    engine::Log::Info(std::to_string(tuthostageCount));
    if (!tutorial) return;
    if (tuthostageCount <= 1) {
        // A tutorial with a single hostage keeps its current target rather than losing the pointer.
        if (hostages.size() > 1 && hostages[1]) tutorial->IncreaseCounter(&hostages[1]->transform());
    } else if (tuthostageCount <= 2) {
        tutorial->ShowSaveZone();
    }
}

void Level::NextCat() {
    tutcatsCount = GameData::WrappingAdd(tutcatsCount, 1);
    if (!tutorial) return;
    if (tutcatsCount <= 1) {
        if (cats.size() > 1 && cats[1]) tutorial->IncreaseCounter(&cats[1]->transform());
    } else {
        // Unlike with hostages, each grab from the second onwards shows the zone.
        tutorial->ShowSaveZone();
    }
}

void Level::AddMoney() {
    moneyCount = GameData::WrappingAdd(moneyCount, kReward);
}

// With 100 gold stored, 300 earned and a multiplier of 2, 700 is saved. moneyCount is not reset,
// so another call adds it again.
void Level::SaveMoney(int multiplier) {
    const GameData d = SaveLoad::Load();
    SaveLoad::Save(d.currentLvl,
                   GameData::WrappingAdd(d.currentGold, GameData::WrappingMul(multiplier, moneyCount)),
                   d.currentFiremen, d.fireFightSpeed, d.sessionCount);
}

bool Level::CanBuyFireMan() const {
    const GameData stored = SaveLoad::Load();
    if (stored.currentGold < kPrice) return false;
    if (!followedObject || !firemen) return false;
    // Nothing is bought past what a level holds, nor when no fireman could be made for the money.
    if (stored.currentFiremen >= Firemen::kMaxCrew || firemen->count() >= Firemen::kMaxCrew) return false;
    return firemen->CanAddFireMan();
}

void Level::AddFireMan() {
    // Also guarantees that followedObject and firemen are set for the lines below.
    if (!CanBuyFireMan()) return;
    engine::Transform* slot = followedObject->AddSlot();
    // Crew count and gold change only after the fireman was made, so a failed attempt costs
    // nothing.
    if (!firemen->AddFireMan(slot, followedObject, soundManager)) return;
    SaveLoad::IncreaseFiremenCount(1);
    SaveLoad::IncreaseMoney(-kPrice);
}

// Fires already initialized keep their scale; the new value is read when a level's OnStart runs.
void Level::AddFireFightSpeed() {
    const GameData d = SaveLoad::Load();
    if (d.currentGold < kPrice) return;
    SaveLoad::Save(d.currentLvl, d.currentGold, d.currentFiremen, GameData::WrappingAdd(d.fireFightSpeed, 1),
                   d.sessionCount);
    SaveLoad::IncreaseMoney(-kPrice);
}

void Level::LoadNextLVl(int counter) {
    // Sent before levelCount changes, so it names the level just finished.
    AnalyticsInitializer::SendLevelCompletedEvent(levelCount);
    // The stored level decides, not the scene: from a stored 8 onwards, scene 5 is opened whatever
    // the counter.
    if (SaveLoad::Load().currentLvl < kLastLevel)
        levelCount = GameData::WrappingAdd(levelCount, counter);
    else
        levelCount = kRepeatLevel;
    // A stored level that lags the scene (a damaged or edited progress file, opened at the fallback
    // level by the boot loader) walks on past the last level: go where the boot loader would.
    engine::Engine* e = scene().engine();
    // Level scenes run from 1 to sceneCount - 1, so index 0 is rejected too.
    if (e && (levelCount < 1 || levelCount >= e->sceneCount())) {
        const int next = LoadSystem::SceneFor(levelCount, e->sceneCount());
        engine::Log::Warning("Scene " + std::to_string(levelCount) + " is not a level scene; opening scene " +
                             std::to_string(next));
        levelCount = next;
    }
    // Stored progress rises by one whatever the counter, and even when no engine is there to load
    // a scene.
    SaveLoad::IncreaseLvl(1);
    if (e && levelCount > 0) e->LoadScene(levelCount);
}

void Level::TurnOffFiremen() {
    if (firemen) firemen->object().SetActive(false);
}

void Level::TurnOffHostages() {
    for (const auto& hostage : hostages)
        if (hostage) hostage->object().SetActive(false);
}

// Emptying the lists makes the next OnFrame declare the win, if it was not declared before. The
// hazards themselves are left untouched and no reward is added.
void Level::EndLevel() {
    fires.clear();
    hostages.clear();
    cats.clear();
}

}  // namespace firebrigade
