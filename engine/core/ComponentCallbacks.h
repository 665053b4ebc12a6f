#pragma once
// The lifecycle and frame callbacks a component type defines, as plain function pointers (null for
// the ones it does not define). The fields carry the names of the member functions they call.

namespace engine {

class Component;
class Collider;
struct Collision;

using ComponentFn = void (*)(Component&);
using TriggerFn = void (*)(Component&, Collider&);
using CollisionFn = void (*)(Component&, const Collision&);

struct ComponentCallbacks {
    ComponentFn OnCreated = nullptr, OnEnabled = nullptr, OnDisabled = nullptr, OnStart = nullptr;
    ComponentFn OnPhysicsUpdate = nullptr, OnFrame = nullptr, OnLateFrame = nullptr, OnGui = nullptr;
    ComponentFn OnDestroyed = nullptr;
    TriggerFn OnTriggerBegin = nullptr, OnTriggerInside = nullptr, OnTriggerEnd = nullptr;
    CollisionFn OnContactBegin = nullptr, OnContactEnd = nullptr;
};

// Frame callbacks that the scene keeps a list of live components for.
enum FrameCallback : int { kPhysicsUpdate = 0, kFrame, kLateFrame, kGui, kFrameCallbackCount };

}  // namespace engine
