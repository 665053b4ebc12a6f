/*
 * Turns each SDL event into calls on the static Input interface. Feed builds a map from window
 * units to drawable pixels, then switches on the event type; keys, mouse buttons, pad buttons and
 * axes go through small translators that replace SDL's codes with the engine's. Nothing is kept
 * here between events, so held keys and pointer state are Input's concern. The caller passes the
 * current window and drawable sizes with each event.
 */
#include "engine/platform/SdlInput.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace engine::platform {
namespace {

// Converts a mouse position from window units to pixels; sx and sy are the pixels per window unit.
struct ScreenMap {
    float sx, sy;
    int pixelHeight;
    Vector2 operator()(float x, float y) const {
        // Rows count from 0 at the bottom, so the top one is pixelHeight - 1. With 600 rows and sy
        // 1, y 0 gives 599 and y 599 gives 0.
        return {x * sx, static_cast<float>(pixelHeight - 1) - y * sy};
    }
};

int MouseButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // Stands for buttons without a number here, such as the side buttons; Feed passes it
            // on like the others.
            return -1;
    }
}

// Writes `out` only when it returns true, so check the result before using it. The face buttons
// are named by position: A is South, B East, X West and Y North.
bool PadButton(Uint8 sdlButton, GamepadButton& out) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A:
            out = GamepadButton::South;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            out = GamepadButton::East;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            out = GamepadButton::West;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            out = GamepadButton::North;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            out = GamepadButton::Back;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            out = GamepadButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            out = GamepadButton::LeftShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            out = GamepadButton::RightShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            out = GamepadButton::DPadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            out = GamepadButton::DPadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            out = GamepadButton::DPadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            out = GamepadButton::DPadRight;
            return true;
        default:
            return false;
    }
}

void FeedAxis(Uint8 sdlAxis, Sint16 raw) {
    // The raw range is lopsided: -32768 divided by 32767 falls just below -1, so the clamp brings
    // it back to exactly -1.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return Input::FeedGamepadAxis(GamepadAxis::LeftX, v);
        // SDL's sticks count down as positive; ours count up.
        case SDL_CONTROLLER_AXIS_LEFTY:
            return Input::FeedGamepadAxis(GamepadAxis::LeftY, -v);
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return Input::FeedGamepadAxis(GamepadAxis::RightX, v);
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return Input::FeedGamepadAxis(GamepadAxis::RightY, -v);
        // SDL reports triggers from 0 to 32767, so they arrive as 0 to 1 and need no flip.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return Input::FeedGamepadAxis(GamepadAxis::LeftTrigger, v);
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return Input::FeedGamepadAxis(GamepadAxis::RightTrigger, v);
        default:
            return;
    }
}

}  // namespace

InputKey SdlInput::KeyFromScancode(SDL_Scancode code) {
    // The three range checks translate by offset, so InputKey must keep its letters, Alpha1 to
    // Alpha9 and F1 to F12 consecutive and in SDL's order. SDL_SCANCODE_C is 2 past
    // SDL_SCANCODE_A, so it becomes InputKey::A + 2.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<InputKey>(static_cast<int>(InputKey::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<InputKey>(static_cast<int>(InputKey::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<InputKey>(static_cast<int>(InputKey::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        // SDL numbers the 0 key after 9, so the 1 to 9 range above does not cover it.
        case SDL_SCANCODE_0:
            return InputKey::Alpha0;
        case SDL_SCANCODE_SPACE:
            return InputKey::Space;
        case SDL_SCANCODE_RETURN:
            return InputKey::Return;
        case SDL_SCANCODE_ESCAPE:
            return InputKey::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return InputKey::Backspace;
        case SDL_SCANCODE_TAB:
            return InputKey::Tab;
        case SDL_SCANCODE_DELETE:
            return InputKey::Delete;
        case SDL_SCANCODE_LSHIFT:
            return InputKey::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return InputKey::RightShift;
        case SDL_SCANCODE_LCTRL:
            return InputKey::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return InputKey::RightControl;
        case SDL_SCANCODE_LALT:
            return InputKey::LeftAlt;
        case SDL_SCANCODE_RALT:
            return InputKey::RightAlt;
        case SDL_SCANCODE_UP:
            return InputKey::UpArrow;
        case SDL_SCANCODE_DOWN:
            return InputKey::DownArrow;
        case SDL_SCANCODE_LEFT:
            return InputKey::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return InputKey::RightArrow;
        case SDL_SCANCODE_SLASH:
            return InputKey::Slash;
        case SDL_SCANCODE_LEFTBRACKET:
            return InputKey::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET:
            return InputKey::RightBracket;
        case SDL_SCANCODE_PAGEUP:
            return InputKey::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return InputKey::PageDown;
        default:
            return InputKey::None;
    }
}

bool SdlInput::Feed(const SDL_Event& e, int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    // The max keeps a zero window size from dividing by zero. A window 800 units wide with 1600
    // drawable pixels gets sx 2, so x 100 lands on pixel 200.
    const ScreenMap map{static_cast<float>(pixelWidth) / static_cast<float>(std::max(windowWidth, 1)),
                        static_cast<float>(pixelHeight) / static_cast<float>(std::max(windowHeight, 1)),
                        pixelHeight};
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL repeats key-down events while a key is held, and the repeats are fed as further
            // presses. Keys without a mapping are fed as InputKey::None.
            Input::FeedKey(KeyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            return true;
        case SDL_MOUSEMOTION:
            // Touches also arrive as emulated mouse events; the finger events already carry them.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            Input::FeedMouseMove(map(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            // The event's own position goes along with the button, so a click does not depend on
            // an earlier motion event.
            Input::FeedMouseButton(MouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                                   map(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEWHEEL:
            // Wheel values are scroll amounts, not positions, so they skip the map.
            Input::FeedMouseWheel({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            return true;
        // These skip the map, since the fractions scale straight to the drawable size: on 800 by
        // 600 pixels, (0.25, 0.25) from the top left becomes (200, 450) from the bottom left.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            const Vector2 p{e.tfinger.x * static_cast<float>(pixelWidth),
                            (1.0f - e.tfinger.y) * static_cast<float>(pixelHeight)};
            const auto type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                              : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                                       : PointerEvent::Type::Move;
            // The id tells simultaneous fingers apart; long long has room for SDL's 64-bit value.
            Input::FeedTouch(static_cast<long long>(e.tfinger.fingerId), type, p);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            GamepadButton b{};
            // A button PadButton does not know feeds nothing, but the event still counts as input.
            if (PadButton(e.cbutton.button, b))
                Input::FeedGamepadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            FeedAxis(e.caxis.axis, e.caxis.value);
            return true;
        case SDL_WINDOWEVENT:
            // Keys released while the window had no focus would otherwise stay held.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Input::Reset();
            // A window event is not input, even when it has just reset the input state.
            return false;
        default:
            return false;
    }
}

}  // namespace engine::platform
