/*
 * Keeps one process-wide state of keyboard, mouse, touches and gamepad, which the Feed calls
 * change and the queries read. A change is first described as an InputEvent and offered to the
 * tap, which can hold it back; Apply turns such an event back into the call it describes. The
 * primary mouse button and the fingers share the Pointer functions, which update the list of
 * pointers and log events in order. BeginFrame clears whatever lasts one frame, so it has to run
 * before that frame's input is fed.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/input/InputEvent.h"

namespace engine {
namespace {

constexpr size_t kKeys = static_cast<size_t>(InputKey::Count);
constexpr size_t kPadButtons = static_cast<size_t>(GamepadButton::Count);
constexpr size_t kPadAxes = static_cast<size_t>(GamepadAxis::Count);

// Held flags last until the release, Down and Up flags until the next BeginFrame. A default-made
// state means nothing is pressed or connected, and Reset relies on that.
struct InputState {
    std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
    std::array<bool, Input::kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
    Vector2 mousePosition{0, 0};
    Vector2 scroll{0, 0};
    std::vector<Pointer> pointers;
    std::vector<Pointer> touches;  // the finger entries of `pointers`, in the same order
    std::vector<PointerEvent> events;
    std::vector<std::pair<long long, int>> touchIds;  // platform finger → pointer id
    bool padConnected = false;
    std::array<bool, kPadButtons> padHeld{}, padDown{};
    std::array<float, kPadAxes> padAxis{};
};

// Built on first use, so it is ready whenever the first call comes.
InputState& S() {
    static InputState state;
    return state;
}

Input::Tap& CurrentTap() {
    static Input::Tap tap;
    return tap;
}

// True while Apply hands a change to the call that makes it, which then does not ask the tap.
bool applying = false;

// Whether a change may be applied: asks the tap, if there is one.
bool Pass(const InputEvent& e) {
    // A change being applied skips the tap, and an empty tap lets everything through. When the tap
    // returns false, the caller leaves before touching any state.
    const Input::Tap& tap = CurrentTap();
    return applying || !tap || tap(e);
}

InputEvent Change(InputEvent::Kind kind, uint8_t code = 0, bool down = false, Vector2 value = {0, 0}) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.down = down;
    e.value = value;
    return e;
}

size_t Index(InputKey key) {
    return static_cast<size_t>(key);
}

bool ValidKey(InputKey key) {
    // None is refused although it has an enumerator, so it cannot read as held. The upper bound
    // protects the array index.
    return key != InputKey::None && Index(key) < kKeys;
}

bool ValidMouse(int button) {
    return button >= 0 && button < Input::kMouseButtons;
}

// The result points into the vector, so it is good only until a pointer is added or removed.
Pointer* FindPointer(int id) {
    for (Pointer& p : S().pointers)
        if (p.id == id) return &p;
    return nullptr;
}

// `touches` holds copies, so this has to follow each change to `pointers`; otherwise TouchAt would
// return old positions and phases.
void RefreshTouches() {
    auto& s = S();
    s.touches.clear();
    for (const Pointer& p : s.pointers)
        if (!p.isMouse()) s.touches.push_back(p);
}

// Values beyond the dead zone are not rescaled, so the result steps from 0 straight to the
// threshold's value.
float DeadZone(float v) {
    return std::fabs(v) < Input::kStickDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

// Two keys for the same direction count once, and opposite ones cancel: RightArrow with D gives 1,
// RightArrow with A gives 0.
float KeyAxis(InputKey plusA, InputKey plusB, InputKey minusA, InputKey minusB) {
    float v = 0;
    if (Input::KeyHeld(plusA) || Input::KeyHeld(plusB)) v += 1;
    if (Input::KeyHeld(minusA) || Input::KeyHeld(minusB)) v -= 1;
    return v;
}

// The D-pad wins over the stick. Opposite D-pad buttons add up to 0, and then the stick decides.
float PadAxis(GamepadButton plus, GamepadButton minus, GamepadAxis stick) {
    float v = 0;
    if (Input::GamepadHeld(plus)) v += 1;
    if (Input::GamepadHeld(minus)) v -= 1;
    return v != 0 ? v : DeadZone(Input::GamepadAxisValue(stick));
}

}  // namespace

bool Pointer::isMouse() const {
    return id == Input::kMousePointerId;
}

bool Input::KeyHeld(InputKey key) {
    return ValidKey(key) && S().keyHeld[Index(key)];
}
bool Input::KeyPressed(InputKey key) {
    return ValidKey(key) && S().keyDown[Index(key)];
}
bool Input::KeyReleased(InputKey key) {
    return ValidKey(key) && S().keyUp[Index(key)];
}
// Mouse buttons count as keys here; fingers and gamepad buttons do not.
bool Input::AnyKeyHeld() {
    const auto& s = S();
    return std::any_of(s.keyHeld.begin(), s.keyHeld.end(), [](bool b) { return b; }) ||
           std::any_of(s.mouseHeld.begin(), s.mouseHeld.end(), [](bool b) { return b; });
}

bool Input::MouseHeld(int button) {
    return ValidMouse(button) && S().mouseHeld[button];
}
bool Input::MousePressed(int button) {
    return ValidMouse(button) && S().mouseDown[button];
}
bool Input::MouseReleased(int button) {
    return ValidMouse(button) && S().mouseUp[button];
}
Vector2 Input::MousePosition() {
    return S().mousePosition;
}
Vector2 Input::MouseWheel() {
    return S().scroll;
}

int Input::TouchCount() {
    return static_cast<int>(S().touches.size());
}
// An index out of range gives a default Pointer instead of failing. Otherwise the reference is
// into `touches`, which is rebuilt as pointers change, so copy what has to last.
const Pointer& Input::TouchAt(int index) {
    static const Pointer none{};
    const auto& t = S().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : none;
}
const std::vector<Pointer>& Input::pointers() {
    return S().pointers;
}
const std::vector<PointerEvent>& Input::pointerEvents() {
    return S().events;
}

bool Input::gamepadConnected() {
    return S().padConnected;
}
bool Input::GamepadHeld(GamepadButton b) {
    return static_cast<size_t>(b) < kPadButtons && S().padHeld[static_cast<size_t>(b)];
}
bool Input::GamepadPressed(GamepadButton b) {
    return static_cast<size_t>(b) < kPadButtons && S().padDown[static_cast<size_t>(b)];
}
float Input::GamepadAxisValue(GamepadAxis a) {
    return static_cast<size_t>(a) < kPadAxes ? S().padAxis[static_cast<size_t>(a)] : 0.0f;
}

// Keys come before the gamepad. Opposite keys sum to 0, which hands the axis to the gamepad just
// as no keys would. An unknown name gives 0.
float Input::Axis(std::string_view name) {
    if (name == "Horizontal") {
        const float keys = KeyAxis(InputKey::RightArrow, InputKey::D, InputKey::LeftArrow, InputKey::A);
        return keys != 0 ? keys
                         : PadAxis(GamepadButton::DPadRight, GamepadButton::DPadLeft, GamepadAxis::LeftX);
    }
    if (name == "Vertical") {
        const float keys = KeyAxis(InputKey::UpArrow, InputKey::W, InputKey::DownArrow, InputKey::S);
        return keys != 0 ? keys : PadAxis(GamepadButton::DPadUp, GamepadButton::DPadDown, GamepadAxis::LeftY);
    }
    return 0.0f;
}

void Input::BeginFrame() {
    if (!Pass(Change(InputEvent::Kind::BeginFrame))) return;
    auto& s = S();
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.padDown.fill(false);
    s.scroll = {0, 0};
    s.events.clear();
    // A pointer that ended stays in the list for the rest of that frame, so that its last phase
    // can be read, and leaves here.
    std::erase_if(s.pointers, [](const Pointer& p) {
        return p.phase == PointerPhase::Ended || p.phase == PointerPhase::Canceled;
    });
    // Must come after the removal above, since a finger's entry is dropped once its pointer is
    // gone.
    std::erase_if(s.touchIds, [](const auto& entry) { return FindPointer(entry.second) == nullptr; });
    // Pointers still down start the frame at rest; a later move in the frame turns them to Moved.
    for (Pointer& p : s.pointers) {
        p.phase = PointerPhase::Stationary;
        p.delta = {0, 0};
    }
    RefreshTouches();
}

void Input::Reset() {
    if (!Pass(Change(InputEvent::Kind::Reset))) return;
    auto& s = S();
    // The mouse position outlives the reset. Held keys and pointers vanish without release flags
    // or events.
    const Vector2 mouse = s.mousePosition;
    s = InputState{};
    s.mousePosition = mouse;
}

void Input::FeedKey(InputKey key, bool down) {
    if (!Pass(Change(InputEvent::Kind::Key, static_cast<uint8_t>(key), down))) return;
    if (!ValidKey(key)) return;
    auto& s = S();
    const size_t i = Index(key);
    // Only a real change sets a flag, so key repeat does not count as new presses. A key that goes
    // down and up within one frame ends with both flags set and not held.
    if (down && !s.keyHeld[i]) s.keyDown[i] = true;
    if (!down && s.keyHeld[i]) s.keyUp[i] = true;
    s.keyHeld[i] = down;
}

void Input::FeedMouseMove(Vector2 position) {
    if (!Pass(Change(InputEvent::Kind::MouseMove, 0, false, position))) return;
    S().mousePosition = position;
    // The mouse has a pointer only from a primary press on, so plain hovering logs no events.
    if (FindPointer(kMousePointerId)) PointerMove(kMousePointerId, position);
}

void Input::FeedMouseButton(int button, bool down, Vector2 position) {
    if (!Pass(Change(InputEvent::Kind::MouseButton, static_cast<uint8_t>(button), down, position))) return;
    if (!ValidMouse(button)) return;
    auto& s = S();
    s.mousePosition = position;
    const auto b = static_cast<size_t>(button);
    // A repeated report of the same state updates the position and nothing else, which keeps Down
    // and Up events paired.
    if (down == s.mouseHeld[b]) return;
    s.mouseHeld[b] = down;
    (down ? s.mouseDown : s.mouseUp)[b] = true;
    // Only the primary button acts as a pointer, as a finger would.
    if (button != 0) return;
    if (down)
        PointerDown(kMousePointerId, position);
    else
        PointerUp(kMousePointerId, position, false);
}

void Input::FeedMouseWheel(Vector2 delta) {
    if (!Pass(Change(InputEvent::Kind::MouseWheel, 0, false, delta))) return;
    // Wheel steps within a frame add up: 1 and then 2 read as 3.
    S().scroll += delta;
}

void Input::FeedTouch(long long touchKey, PointerEvent::Type type, Vector2 position) {
    InputEvent change = Change(InputEvent::Kind::Touch, 0, false, position);
    change.touchKey = touchKey;
    change.pointerType = type;
    if (!Pass(change)) return;
    auto& s = S();
    // Skips entries whose pointer has ended. A finger that lifts and lands again in one frame
    // under the same key has an old entry and a new one, and only the new one may match.
    auto it = std::find_if(s.touchIds.begin(), s.touchIds.end(), [&](const auto& e) {
        const Pointer* p = FindPointer(e.second);
        return e.first == touchKey && p && p->phase != PointerPhase::Ended &&
               p->phase != PointerPhase::Canceled;
    });
    if (type == PointerEvent::Type::Down) {
        // A second Down for a finger that is already down counts as a move.
        if (it != s.touchIds.end()) return PointerMove(it->second, position);
        int id = 0;  // the smallest id no pointer of this frame holds
        // If finger 0 lifted in this frame, its pointer still holds 0, so a new finger gets 1.
        // After the next BeginFrame 0 is free again.
        while (FindPointer(id))
            ++id;
        s.touchIds.emplace_back(touchKey, id);
        return PointerDown(id, position);
    }
    if (it == s.touchIds.end()) return;  // a finger we never saw go down
    if (type == PointerEvent::Type::Move) return PointerMove(it->second, position);
    PointerUp(it->second, position, type == PointerEvent::Type::Cancel);
}

void Input::FeedGamepadConnected(bool connected) {
    if (!Pass(Change(InputEvent::Kind::GamepadConnected, 0, connected))) return;
    auto& s = S();
    s.padConnected = connected;
    // Without this, a button held or a stick tilted at the moment of disconnecting would stay that
    // way.
    if (!connected) {
        s.padHeld.fill(false);
        s.padAxis.fill(0.0f);
    }
}

void Input::FeedGamepadButton(GamepadButton button, bool down) {
    if (!Pass(Change(InputEvent::Kind::GamepadButton, static_cast<uint8_t>(button), down))) return;
    const auto i = static_cast<size_t>(button);
    if (i >= kPadButtons) return;
    auto& s = S();
    if (down && !s.padHeld[i]) s.padDown[i] = true;
    s.padHeld[i] = down;
}

void Input::FeedGamepadAxis(GamepadAxis axis, float value) {
    if (!Pass(Change(InputEvent::Kind::GamepadAxis, static_cast<uint8_t>(axis), false, {value, 0}))) return;
    const auto i = static_cast<size_t>(axis);
    // Stored without the dead zone, which only Axis applies; GamepadAxisValue returns this clamped
    // value.
    if (i < kPadAxes) S().padAxis[i] = std::clamp(value, -1.0f, 1.0f);
}

void Input::SetTap(Tap tap) {
    CurrentTap() = std::move(tap);
}

void Input::Apply(const InputEvent& e) {
    // Putting back the earlier value, not false, keeps an Apply nested in another from turning the
    // tap on again for the outer one.
    const bool outer = applying;
    applying = true;
    switch (e.kind) {
        case InputEvent::Kind::BeginFrame:
            BeginFrame();
            break;
        case InputEvent::Kind::Reset:
            Reset();
            break;
        case InputEvent::Kind::Key:
            FeedKey(static_cast<InputKey>(e.code), e.down);
            break;
        case InputEvent::Kind::MouseMove:
            FeedMouseMove(e.value);
            break;
        case InputEvent::Kind::MouseButton:
            FeedMouseButton(e.code, e.down, e.value);
            break;
        case InputEvent::Kind::MouseWheel:
            FeedMouseWheel(e.value);
            break;
        case InputEvent::Kind::Touch:
            FeedTouch(e.touchKey, e.pointerType, e.value);
            break;
        case InputEvent::Kind::GamepadConnected:
            FeedGamepadConnected(e.down);
            break;
        case InputEvent::Kind::GamepadButton:
            FeedGamepadButton(static_cast<GamepadButton>(e.code), e.down);
            break;
        case InputEvent::Kind::GamepadAxis:
            // The axis value travels in x, as FeedGamepadAxis packs it.
            FeedGamepadAxis(static_cast<GamepadAxis>(e.code), e.value.x);
            break;
        case InputEvent::Kind::Count:
            break;
    }
    applying = outer;
}

// An entry with the same id is overwritten. When the mouse clicks and presses again within one
// frame, its pointer goes from Ended back to Began, while the event list keeps Down, Up, Down.
void Input::PointerDown(int id, Vector2 position) {
    auto& s = S();
    Pointer* p = FindPointer(id);
    if (!p) {
        s.pointers.push_back(Pointer{});
        p = &s.pointers.back();
    }
    *p = Pointer{id, position, {0, 0}, PointerPhase::Began};
    s.events.push_back({PointerEvent::Type::Down, id, position});
    RefreshTouches();
}

void Input::PointerMove(int id, Vector2 position) {
    Pointer* p = FindPointer(id);
    if (!p || p->phase == PointerPhase::Ended || p->phase == PointerPhase::Canceled) return;
    // A report without movement logs no event and leaves the phase alone.
    if (position == p->position) return;
    // The delta covers the whole frame: from (10, 10) by way of (13, 10) to (15, 12) it is (5, 2).
    p->delta += position - p->position;
    p->position = position;
    // Began stays for the rest of the first frame, so code that reads phases does not miss the
    // start.
    if (p->phase != PointerPhase::Began) p->phase = PointerPhase::Moved;
    S().events.push_back({PointerEvent::Type::Move, id, position});
    RefreshTouches();
}

// A tap within one frame goes from Began straight to Ended, so only the event list still shows its
// Down. Later calls for a pointer that has ended do nothing, so it logs one Up or Cancel for each
// Down.
void Input::PointerUp(int id, Vector2 position, bool canceled) {
    Pointer* p = FindPointer(id);
    if (!p || p->phase == PointerPhase::Ended || p->phase == PointerPhase::Canceled) return;
    p->delta += position - p->position;
    p->position = position;
    p->phase = canceled ? PointerPhase::Canceled : PointerPhase::Ended;
    S().events.push_back({canceled ? PointerEvent::Type::Cancel : PointerEvent::Type::Up, id, position});
    RefreshTouches();
}

}  // namespace engine
