/*
 * Keeps a scene's enabled drawables in lists of plain pointers that it does not own, so a
 * component has to leave before it is destroyed. Shape renderers and particle effects store their
 * own slot and are removed in constant time; cameras, lights and groups are searched for, which
 * keeps their order. A shape renderer goes either to the nearest group above it or to the loose
 * list.
 */
#include "engine/render/RenderList.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticGroup.h"

namespace engine::render {
template <class T>
void RenderList::AddIndexed(std::vector<T*>& list, T& item) {
    // A slot of zero or more means the item is already listed, so adding it twice does nothing.
    if (item.listIndex_ >= 0) return;
    item.listIndex_ = static_cast<int>(list.size());
    list.push_back(&item);
}

template <class T>
void RenderList::RemoveIndexed(std::vector<T*>& list, T& item) {
    const int i = item.listIndex_;
    // The slot must really hold this item; otherwise removing it would throw out another one.
    if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)] != &item) return;
    list[static_cast<size_t>(i)] = list.back();
    // Removing A from A, B, C puts C in slot 0 and leaves C, B. If the item is itself the last,
    // this writes its own slot, so the reset to -1 has to come afterwards.
    list[static_cast<size_t>(i)]->listIndex_ = i;
    list.pop_back();
    item.listIndex_ = -1;
}

namespace {

// Cameras and lights are few and their order decides which one is main: keep it.
template <class T>
void AddOrdered(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

template <class T>
void RemoveOrdered(std::vector<T*>& list, T& item) {
    std::erase(list, &item);
}

}  // namespace

RenderList& RenderList::Of(Scene& scene) {
    if (RenderList* list = scene.GetSystem<RenderList>()) return *list;
    return scene.AddSystem<RenderList>();
}

RenderList* RenderList::Find(const Scene& scene) {
    return scene.GetSystem<RenderList>();
}

void RenderList::Add(ShapeRenderer& r) {
    if (r.IsRegistered()) return;
    if (StaticGroup* g = GroupFor(r.transform())) {
        g->Add(r);
        return;
    }
    AddIndexed(renderers_, r);
}
void RenderList::Remove(ShapeRenderer& r) {
    if (r.group_) {
        r.group_->Remove(r);
        return;
    }
    RemoveIndexed(renderers_, r);
}
// Remove goes by the group stored in the renderer, the old owner, while Add searches the tree as
// it is now.
void RenderList::Regroup(ShapeRenderer& r) {
    Remove(r);
    Add(r);
}

void RenderList::Add(StaticGroup& g) {
    AddOrdered(groups_, g);
    groupAt_[&g.transform()] = &g;
}
void RenderList::Remove(StaticGroup& g) {
    RemoveOrdered(groups_, g);
    auto it = groupAt_.find(&g.transform());
    // Another group on the same transform may have taken over the entry; that one stays.
    if (it != groupAt_.end() && it->second == &g) groupAt_.erase(it);
}

StaticGroup* RenderList::GroupAt(const Transform& t) const {
    if (groupAt_.empty()) return nullptr;
    auto it = groupAt_.find(&t);
    return it == groupAt_.end() ? nullptr : it->second;
}

StaticGroup* RenderList::GroupFor(const Transform& t) const {
    // Without groups the walk up the parents is skipped.
    if (groupAt_.empty()) return nullptr;
    for (const Transform* p = &t; p; p = p->parent())
        if (StaticGroup* g = GroupAt(*p)) return g;
    return nullptr;
}
void RenderList::Add(ParticleEffect& p) {
    AddIndexed(particles_, p);
}
void RenderList::Remove(ParticleEffect& p) {
    RemoveIndexed(particles_, p);
}
void RenderList::Add(Camera& c) {
    AddOrdered(cameras_, c);
}
void RenderList::Remove(Camera& c) {
    RemoveOrdered(cameras_, c);
}
void RenderList::Add(Light& l) {
    AddOrdered(lights_, l);
}
void RenderList::Remove(Light& l) {
    RemoveOrdered(lights_, l);
}

}  // namespace engine::render
