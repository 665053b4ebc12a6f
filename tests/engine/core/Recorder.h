#pragma once
// Components that write their callbacks into a shared journal, for order tests.

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"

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
    void OnCreated() { Journal().push_back(tag + ".OnCreated"); }
    void OnEnabled() { Journal().push_back(tag + ".OnEnabled"); }
    void OnStart() { Journal().push_back(tag + ".OnStart"); }
    void OnPhysicsUpdate() { Journal().push_back(tag + ".OnPhysicsUpdate"); }
    void OnFrame() { Journal().push_back(tag + ".OnFrame"); }
    void OnLateFrame() { Journal().push_back(tag + ".OnLateFrame"); }
    void OnGui() { Journal().push_back(tag + ".OnGui"); }
    void OnDisabled() { Journal().push_back(tag + ".OnDisabled"); }
    void OnDestroyed() { Journal().push_back(tag + ".OnDestroyed"); }
};

// Only a frame update: the scene must not list it for anything else.
class Counter : public engine::Component {
  public:
    int updates = 0;
    void OnFrame() { ++updates; }
};

// No callbacks at all.
class Inert : public engine::Component {
  public:
    int value = 0;
};

}  // namespace testing_support
