#pragma once
// One change to the input state, as a value: a frame start, a reset, or one of Input's Feed* calls
// with its arguments. Every change goes through Input::Apply in this form, so that a run's input can
// be listened to, recorded and played back (InputRecorder, InputReplayer).

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {

struct InputEvent {
    enum class Kind : uint8_t {
        BeginFrame,
        Reset,
        Key,               // code: InputKey, down
        MouseMove,         // value: position
        MouseButton,       // code: button, down, value: position
        MouseWheel,        // value: delta
        Touch,             // touchKey, pointerType, value: position
        GamepadConnected,  // down: connected
        GamepadButton,     // code: GamepadButton, down
        GamepadAxis,       // code: GamepadAxis, value.x: the axis value
        Count
    };

    Kind kind = Kind::BeginFrame;
    uint8_t code = 0;
    bool down = false;
    PointerEvent::Type pointerType = PointerEvent::Type::Down;
    long long touchKey = 0;
    Vector2 value{0, 0};

    bool operator==(const InputEvent&) const = default;
};

}  // namespace engine
