/*
 * Computes where widgets land on screen, from the canvas down. ParentPlacement finds the canvas
 * above and runs Place through the widgets in between; ScreenPlacement adds this widget's own
 * Place, and SetScreenPosition solves the same equations backwards for `position`. Nothing is
 * cached: each question walks the parents again, so changed fields count at once.
 */
#include "engine/ui/Widget.h"

#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LandscapePlacement.h"

namespace engine::ui {

void Widget::Reflect(TypeBuilder& b) {
    b.Field("anchorMin", &Widget::anchorMin)
        .Field("anchorMax", &Widget::anchorMax)
        .Field("pivot", &Widget::pivot)
        .Field("position", &Widget::position)
        .Field("size", &Widget::size)
        .Field("raycastTarget", &Widget::raycastTarget);
}

LandscapePlacement* Widget::LandscapeInUse() const {
    return LandscapePlacement::Landscape() ? object().Find<LandscapePlacement>() : nullptr;
}

// For a parent at (0, 0) of 1000 x 500 with unit 2, centred anchors and pivot, position (10, 0)
// and size (100, 100): the pivot lands on (520, 250) and the rectangle is 200 x 200 from (420,
// 150). A local scale of 0.5 makes it 100 x 100 from (470, 200), with unit 1 for its children.
Placement Widget::Place(const Placement& parent) const {
    const LandscapePlacement* l = LandscapeInUse();
    // The five fields switch together, so landscape and portrait values never mix.
    const Vector2& aMin = l ? l->anchorMin : anchorMin;
    const Vector2& aMax = l ? l->anchorMax : anchorMax;
    const Vector2& piv = l ? l->pivot : pivot;
    const Vector2& pos = l ? l->position : position;
    const Vector2& sz = l ? l->size : size;
    const gui::Rect& p = parent.rect;
    const float x0 = p.x + aMin.x * p.width, x1 = p.x + aMax.x * p.width;
    const float y0 = p.y + aMin.y * p.height, y1 = p.y + aMax.y * p.height;
    const float width = (x1 - x0) + sz.x * parent.unit.x;
    const float height = (y1 - y0) + sz.y * parent.unit.y;
    const Vector2 at(x0 + (x1 - x0) * piv.x + pos.x * parent.unit.x,
                     y0 + (y1 - y0) * piv.y + pos.y * parent.unit.y);
    const Vector3& s = transform().localScale();
    Placement out;
    out.rect = {at.x - width * s.x * piv.x, at.y - height * s.y * piv.y, width * s.x, height * s.y};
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
    // A canvas on the widget's own object counts as well; the chain then stays empty and the
    // parent is the canvas's root placement.
    const Canvas* found = object().Find<Canvas>();
    for (const Transform* t = transform().parent(); t && !found; t = t->parent()) {
        found = t->object().Find<Canvas>();
        if (!found)
            if (const Widget* w = t->object().Find<Widget>()) chain.push_back(w);
    }
    if (!found) return std::nullopt;
    Placement p = found->RootPlacement();
    // Outermost first, because every Place needs the finished placement of the widget above it.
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

// The inverse of Place's pivot point; size and local scale drop out because neither moves the
// pivot. In the example at Place, pixel (520, 250) gives back position (10, 0).
void Widget::SetScreenPosition(Vector2 pixel) {
    const auto parent = ParentPlacement();
    if (!parent) return;
    LandscapePlacement* l = LandscapeInUse();
    const Vector2& aMin = l ? l->anchorMin : anchorMin;
    const Vector2& aMax = l ? l->anchorMax : anchorMax;
    const Vector2& piv = l ? l->pivot : pivot;
    // Must be the same set of fields that Place reads, or the move would not show on a landscape
    // screen.
    Vector2& pos = l ? l->position : position;
    const gui::Rect& p = parent->rect;
    const float x0 = p.x + aMin.x * p.width, x1 = p.x + aMax.x * p.width;
    const float y0 = p.y + aMin.y * p.height, y1 = p.y + aMax.y * p.height;
    const Vector2 base(x0 + (x1 - x0) * piv.x, y0 + (y1 - y0) * piv.y);
    // A parent scaled to zero on an axis has no position that reaches the pixel; that axis keeps
    // its old value instead of dividing by zero.
    if (parent->unit.x != 0) pos.x = (pixel.x - base.x) / parent->unit.x;
    if (parent->unit.y != 0) pos.y = (pixel.y - base.y) / parent->unit.y;
}

}  // namespace engine::ui
