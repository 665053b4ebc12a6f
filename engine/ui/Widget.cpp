/*
 * Resolves a widget's rectangle in screen pixels from its anchors, pivot, position and size. The
 * nearest canvas supplies the root placement, and each widget below it turns its parent's
 * placement into its own through Place, so lengths follow the scale gathered on the way down. No
 * result is stored in the widget: a query walks the parents again and sees the fields and local
 * scales of that moment. SetScreenPosition runs the same arithmetic backwards.
 */
#include "engine/ui/Widget.h"

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

void Widget::Reflect(TypeBuilder& b) {
    b.Field("anchorMin", &Widget::anchorMin)
        .Field("anchorMax", &Widget::anchorMax)
        .Field("pivot", &Widget::pivot)
        .Field("position", &Widget::position)
        .Field("size", &Widget::size)
        .Field("raycastTarget", &Widget::raycastTarget);
}

// On one axis, with a parent 200 pixels wide at 0, unit 2, anchors and pivot 0.5, position 10,
// size 100 and local scale 0.5: the anchor point is 100, the pivot lands on 120, the unscaled
// width is 200, and the result starts at 70, is 100 wide and hands unit 1 to the children.
Placement Widget::Place(const Placement& parent) const {
    const gui::Rect& p = parent.rect;
    const float x0 = p.x + anchorMin.x * p.width, x1 = p.x + anchorMax.x * p.width;
    const float y0 = p.y + anchorMin.y * p.height, y1 = p.y + anchorMax.y * p.height;
    const float width = (x1 - x0) + size.x * parent.unit.x;
    const float height = (y1 - y0) + size.y * parent.unit.y;
    const Vector2 at(x0 + (x1 - x0) * pivot.x + position.x * parent.unit.x,
                     y0 + (y1 - y0) * pivot.y + position.y * parent.unit.y);
    const Vector3& s = transform().localScale();
    Placement out;
    out.rect = {at.x - width * s.x * pivot.x, at.y - height * s.y * pivot.y, width * s.x, height * s.y};
    out.unit = {parent.unit.x * s.x, parent.unit.y * s.y};
    return out;
}

Canvas* Widget::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->object().Find<Canvas>()) return c;
    return nullptr;
}

std::optional<Placement> Widget::ParentPlacement() const {
    std::vector<const Widget*> chain;  // widgets between the canvas and this one, nearest first
    const Canvas* found = object().Find<Canvas>();
    for (const Transform* t = transform().parent(); t && !found; t = t->parent()) {
        found = t->object().Find<Canvas>();
        // The canvas is looked for first on each object, so a widget sharing the canvas's object
        // stays out of the chain.
        if (!found)
            if (const Widget* w = t->object().Find<Widget>()) chain.push_back(w);
    }
    if (!found) return std::nullopt;
    Placement p = found->RootPlacement();
    // Outermost first, since each Place needs the finished placement of the widget above it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->Place(p);
    return p;
}

std::optional<Placement> Widget::ScreenPlacement() const {
    const auto parent = ParentPlacement();
    if (!parent) return std::nullopt;
    return Place(*parent);
}

gui::Rect Widget::ScreenRect() const {
    const auto p = ScreenPlacement();
    return p ? p->rect : gui::Rect{};
}

void Widget::SetScreenPosition(Vector2 pixel) {
    const auto parent = ParentPlacement();
    if (!parent) return;
    const gui::Rect& p = parent->rect;
    const float x0 = p.x + anchorMin.x * p.width, x1 = p.x + anchorMax.x * p.width;
    const float y0 = p.y + anchorMin.y * p.height, y1 = p.y + anchorMax.y * p.height;
    const Vector2 base(x0 + (x1 - x0) * pivot.x, y0 + (y1 - y0) * pivot.y);
    // The widget's own scale plays no part, because the pivot stays put under it. Under a parent
    // scaled to 0 no position could reach the pixel, so that axis keeps its old value.
    if (parent->unit.x != 0) position.x = (pixel.x - base.x) / parent->unit.x;
    if (parent->unit.y != 0) position.y = (pixel.y - base.y) / parent->unit.y;
}

}  // namespace engine::ui
