#pragma once
// Components that write their callbacks into a shared journal, for order tests.

#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace testing_support {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Every lifecycle callback.
class Recorder : public engine::Component {
  public:
    std::string tag = "r";
    static void Reflect(engine::TypeBuilder& b) { b.Field("tag", &Recorder::tag); }
    void Awake() { Journal().push_back(tag + ".Awake"); }
    void OnEnable() { Journal().push_back(tag + ".OnEnable"); }
    void Start() { Journal().push_back(tag + ".Start"); }
    void FixedUpdate() { Journal().push_back(tag + ".FixedUpdate"); }
    void Update() { Journal().push_back(tag + ".Update"); }
    void LateUpdate() { Journal().push_back(tag + ".LateUpdate"); }
    void OnGUI() { Journal().push_back(tag + ".OnGUI"); }
    void OnDisable() { Journal().push_back(tag + ".OnDisable"); }
    void OnDestroy() { Journal().push_back(tag + ".OnDestroy"); }
};

// Only a frame update: the scene must not list it for anything else.
class Counter : public engine::Component {
  public:
    int updates = 0;
    void Update() { ++updates; }
};

// No callbacks at all.
class Inert : public engine::Component {
  public:
    int value = 0;
};

}  // namespace testing_support
