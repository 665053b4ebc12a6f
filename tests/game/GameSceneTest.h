#pragma once
// Fixture for scene tests of the game: a headless engine stepped at the physics step length (one
// physics step a frame), a fresh data folder for the progress file (analytics is not initialised, so
// the level's events only queue there), a capture of the log, default physics settings, an
// audio output that mixes into memory, and builders for the parts a level is made of.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics/AnalyticsClient.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Slider.h"
#include "game/crew/CharacterAnimator.h"
#include "game/crew/CharacterController.h"
#include "game/crew/FollowedObject.h"
#include "game/crew/Joystick.h"
#include "game/flow/SaveLoad.h"
#include "game/sound/Sound.h"
#include "tests/engine/core/TempFolder.h"

namespace firebrigade {

class GameSceneTest : public ::testing::Test {
  protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        engine::Application::SetDataFolder(folder.Path());
        engine::PhysicsSettings::SetOverride(engine::PhysicsSettings{});
        ASSERT_TRUE(engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>()));
        e.MakeCurrent();
        fireman.parameters = {{"move", engine::AnimatorParameterType::Bool, false, 0},
                              {"moveBlend", engine::AnimatorParameterType::Float, false, 0},
                              {"FireFight", engine::AnimatorParameterType::Bool, false, 0},
                              {"axe", engine::AnimatorParameterType::Trigger, false, 0}};
    }
    void TearDown() override {
        e.scene().Unload();
        engine::AudioSystem::Close();
        engine::PhysicsSettings::SetOverride(std::nullopt);
        engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(5));
    }

    engine::Scene& scene() { return e.scene(); }
    void Step(int frames = 1) { e.TickFrames(frames, kStep); }

    static void Store(int level, int gold, int crew, int fightSpeed = 0, int sessions = 0) {
        SaveLoad::Save(level, gold, crew, fightSpeed, sessions);
    }

    engine::SceneObject* Object(const std::string& name, engine::Vector3 position = engine::Vector3(0),
                                engine::Transform* parent = nullptr) {
        engine::SceneObject* o = scene().CreateObject(name, parent);
        o->transform().SetPosition(position);
        return o;
    }

    // Five sources with the library's clips, the two loops playing and silent, and a slider at `volume`.
    Sound* MakeSound(float volume) {
        engine::SceneObject* o = Object("Sound");
        auto* sound = o->AddComponent<Sound>();
        sound->SoundSlider = o->AddComponent<engine::ui::Slider>();
        sound->SoundSlider->value = volume;
        const char* clips[] = {"EngineRunning", "DoorKick", "WoodChop", "FireFighting", "GlassKick"};
        for (int i = 0; i < 5; ++i) {
            auto* source =
                Object(clips[i], engine::Vector3(0), &o->transform())->AddComponent<engine::AudioSource>();
            clipStore.push_back(engine::AudioClipLibrary::Synthesize(clips[i]));
            source->clip = clipStore.back().get();
            const bool loop = i == Sound::kCrownRun || i == Sound::kFireSound;
            source->loop = loop;
            source->playOnStart = loop;
            source->volume = 0;
            sound->SoundAudioSources.push_back(source);
        }
        return sound;
    }
    static float VolumeOf(Sound* sound, int index) {
        return sound->SoundAudioSources[static_cast<size_t>(index)]->volume;
    }

    // A fireman as the template holds him: a kinematic body with a small ball collider, a controller
    // and an animator with the four fireman parameters; two extinguisher props and an axe.
    engine::SceneObject* MakeFireman(engine::Scene& where, const std::string& name = "Fireman",
                                     engine::Vector3 position = engine::Vector3(0), bool kinematic = true) {
        engine::SceneObject* o = where.CreateObject(name);
        o->transform().SetPosition(position);
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->affectedByGravity = false;
        rb->kinematic = kinematic;
        o->AddComponent<engine::SphereCollider>()->radius = 0.1f;
        o->AddComponent<engine::Animator>()->controller = &fireman;
        o->AddComponent<CharacterController>();
        auto* animator = o->AddComponent<CharacterAnimator>();
        for (const char* prop : {"HoseL", "HoseR", "Axe"}) {
            engine::SceneObject* p = where.CreateObject(prop, &o->transform());
            p->SetActive(false);
            if (std::string(prop) == "Axe")
                animator->axe = p;
            else
                animator->extinguisher.push_back(p);
        }
        return o;
    }

    // The scene's fire engine: a body without gravity, a FollowedObject with its stick and marker.
    FollowedObject* MakeEngine(float speed, bool gravity = false) {
        engine::SceneObject* o = Object("FireEngine");
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->affectedByGravity = gravity;
        rb->constraints = engine::RigidbodyConstraints::FreezeRotation;
        auto* fe = o->AddComponent<FollowedObject>();
        fe->speed = speed;
        fe->joystick = Object("Joystick")->AddComponent<Joystick>();
        fe->marker = &Object("Marker", engine::Vector3(0), &o->transform())->transform();
        return fe;
    }

    engine::LogCapture log;
    testing_support::TempFolder folder;
    engine::AnimatorController fireman;  // outlives every animator that points at it
    std::vector<std::unique_ptr<engine::AudioClip>> clipStore;
    engine::Engine e;
};

}  // namespace firebrigade
