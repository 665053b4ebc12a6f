/*
 * Lays out a scene's widgets and uses that one ordered list both ways: forwards to draw, backwards
 * to find what a press hits. Process reads the frame's pointer events from where `cursor_` stopped
 * and passes each to Handle, which keeps `presses_` up to date and calls Deliver to inform the
 * widget and its handlers. Because the cursor and the frame numbers are remembered, several
 * canvases can call Process and DrawOnce in one frame without repeating work.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gui/DrawSurface.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ModalOverlay.h"

namespace engine::ui {
namespace {

// Input positions count from the bottom left, widget rectangles from the top left.
Vector2 TopLeft(Vector2 p) {
    // On a screen 1080 high, y 0 becomes 1079 and y 1079 becomes 0.
    return {p.x, static_cast<float>(Screen::height() - 1) - p.y};
}

// Walks depth first and lists a parent before its children, so children draw on top and are hit
// first. An inactive object hides its whole subtree.
void Collect(const SceneObject& o, const Placement& parent, const Canvas& root,
             std::vector<UiSystem::Entry>& out) {
    if (!o.activeSelf() || o.IsBeingDestroyed()) return;
    if (const Canvas* c = o.Find<Canvas>(); c && c != &root) return;  // a canvas of its own
    Placement here = parent;
    // An object without a widget passes its parent's placement on unchanged. A disabled widget
    // still places its children but is not listed itself.
    if (Widget* w = o.Find<Widget>()) {
        here = w->Place(parent);
        if (w->enabled()) out.push_back({w, here});
    }
    for (const Transform* child : o.transform().children())
        Collect(child->object(), here, root, out);
}

template <class Fn>
void ForEachHandler(Widget& w, Fn&& fn) {
    // PointerHandler is no base of Component, so the handler side has to be found by dynamic_cast.
    for (const auto& c : w.object().components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->IsLive()) fn(*h);
}

}  // namespace

UiSystem& UiSystem::For(Scene& scene) {
    if (UiSystem* ui = scene.GetSystem<UiSystem>()) return *ui;
    return scene.AddSystem<UiSystem>();
}

UiSystem* UiSystem::Find(const Scene& scene) {
    return scene.GetSystem<UiSystem>();
}

bool UiSystem::PointerClaimed(const Scene& scene, int pointerId) {
    if (ModalOverlay::Active()) return true;
    UiSystem* ui = Find(scene);
    if (!ui) return false;
    // Catches up first, so the answer includes a press that began in this frame, whichever canvas
    // or script asks first.
    ui->Process();
    // The released set keeps the claim through the frame of the release, when the press itself is
    // already gone.
    return ui->presses_.count(pointerId) != 0 || ui->releasedThisFrame_.count(pointerId) != 0;
}

void UiSystem::Add(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), Ref<Canvas>(&canvas)) == canvases_.end())
        canvases_.emplace_back(&canvas);
}

void UiSystem::Remove(Canvas& canvas) {
    // Also sweeps out references whose canvas no longer exists.
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

std::vector<Canvas*> UiSystem::Canvases() const {
    std::vector<Canvas*> out;
    for (const auto& c : canvases_)
        if (c && c->IsLive()) out.push_back(c.Get());
    // Stable, so canvases with equal sorting order keep the order in which they were added.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<UiSystem::Entry> UiSystem::Layout() const {
    std::vector<Entry> out;
    for (Canvas* c : Canvases())
        Collect(c->object(), c->RootPlacement(), *c, out);
    return out;
}

Widget* UiSystem::HitTest(Vector2 pixel) const {
    const std::vector<Entry> entries = Layout();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->widget->raycastTarget && it->placement.rect.Contains(pixel)) return it->widget;
    return nullptr;
}

Widget* UiSystem::Holder(int pointerId) const {
    auto it = presses_.find(pointerId);
    return it == presses_.end() ? nullptr : it->second.widget.Get();
}

void UiSystem::Process() {
    const std::uint64_t frame = Time::frameCount();
    if (frame != processedFrame_) {
        processedFrame_ = frame;
        cursor_ = 0;
        releasedThisFrame_.clear();
    }
    const auto& events = Input::pointerEvents();
    if (cursor_ > events.size()) cursor_ = 0;  // the list was started afresh within the frame
    while (cursor_ < events.size()) {
        // The cursor moves on before the event is handled, so a handler that calls Process again,
        // for instance through PointerClaimed, does not get the same event twice.
        const PointerEvent e = events[cursor_++];  // a copy: handlers may feed more events
        Handle(e);
    }
}

void UiSystem::Handle(const PointerEvent& e) {
    const Vector2 at = TopLeft(e.position);
    if (e.type == PointerEvent::Type::Down) {
        // Only new presses are stopped; one that began before the overlay came up still gets its
        // moves and its release.
        if (ModalOverlay::Active()) return;
        Widget* w = HitTest(at);
        if (!w) return;
        const Press press{w, at};
        // Recorded before delivery, so handlers that ask for the holder already see this widget.
        presses_[e.pointerId] = press;
        Deliver(*w, e, press);
        return;
    }
    auto it = presses_.find(e.pointerId);
    if (it == presses_.end()) return;
    // Copied because the entry may be erased before the delivery below.
    const Press press = it->second;
    if (e.type != PointerEvent::Type::Move) {
        presses_.erase(it);
        releasedThisFrame_.insert(e.pointerId);
    }
    // A widget that was destroyed or is no longer live hears nothing more, but its press has still
    // been ended above.
    if (Widget* w = press.widget.Get(); w && w->IsLive()) Deliver(*w, e, press);
}

void UiSystem::Deliver(Widget& w, const PointerEvent& e, const Press& press) {
    const PointerData data{e.pointerId, TopLeft(e.position), press.pressPosition};
    // Worked out afresh for each event, so a widget that moved during the press is judged by where
    // it is now.
    const auto placement = w.ScreenPlacement();
    if (!placement) return;
    switch (e.type) {
        case PointerEvent::Type::Down:
            w.PointerDown(data, *placement);
            ForEachHandler(w, [&](PointerHandler& h) { h.OnPointerDown(data); });
            break;
        case PointerEvent::Type::Move:
            w.PointerMove(data, *placement);
            break;
        case PointerEvent::Type::Up:
        case PointerEvent::Type::Cancel: {
            // A cancelled press never counts as inside, so it gives an up but no click.
            const bool inside = e.type == PointerEvent::Type::Up && placement->rect.Contains(data.position);
            w.PointerUp(data, *placement, inside);
            ForEachHandler(w, [&](PointerHandler& h) { h.OnPointerUp(data); });
            // The click comes last, after the widget and all handlers have heard the release.
            if (inside) ForEachHandler(w, [&](PointerHandler& h) { h.OnPointerClick(data); });
            break;
        }
    }
}

void UiSystem::DrawOnce() {
    // Without a drawing backend (headless runs) there is nothing to lay out for.
    if (!gui::DrawSurface::Current().active()) return;
    const std::uint64_t frame = Time::frameCount();
    // The first canvas to ask draws the widgets of all live canvases, and later calls in the frame
    // return here.
    if (frame == drawnFrame_) return;
    drawnFrame_ = frame;
    for (const Entry& e : Layout())
        e.widget->Draw(e.placement);
}

}  // namespace engine::ui
