/*
 * Holds a scene's objects and drives their life: it builds and copies trees, wakes components and
 * switches them off, runs the frame phases and tears objects down. store_ owns the objects, while
 * roots_ and the transforms' child lists give the hierarchy. Objects made before Activate stay
 * asleep; PropagateActive then carries the active state down a tree, and EnableComponent enters
 * components in the frame lists and the start queue. RunFrameCallbacks passes over a component
 * until RunStarts has set started_. Destroy only queues, and RunDestroyQueue later ends the
 * targets through DestroyTrees or DestroyComponentNow.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/CloneContext.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldInfo.h"
#include "engine/core/Log.h"

namespace engine {

Scene::Scene(Engine* engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex), sequences_(engine) {}

Scene::~Scene() {
    Unload();
}

// --- objects ---------------------------------------------------------------------------------

SceneObject* Scene::CreateObject(std::string name, Transform* parent) {
    // A parent from another scene is dropped, so the object becomes a root here instead of linking
    // two scenes.
    if (parent && &parent->scene() != this) parent = nullptr;
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject* raw = obj.get();
    // The object remembers its slot in store_, which lets DestroyTrees remove it without a search.
    raw->storeIndex_ = store_.size();
    store_.push_back(std::move(obj));
    Transform& t = raw->transform();
    t.parent_ = parent;
    if (parent)
        parent->children_.push_back(&t);
    else
        roots_.push_back(&t);
    raw->activeInHierarchy_ =
        running_ && raw->activeSelf_ && (!parent || parent->object().activeInHierarchy());
    return raw;
}

// Builds the copied objects and components depth-first but leaves reflected fields alone: each
// original and its copy go into pairs, and Instantiate copies the fields once the whole tree
// exists. No callback runs here.
SceneObject* Scene::CloneTree(const SceneObject& original, Transform* parent, CloneContext& ctx,
                              std::vector<std::pair<const Component*, Component*>>& pairs) {
    SceneObject* copy = new SceneObject(*this, original.name(), original.components_.size());
    copy->storeIndex_ = store_.size();
    store_.emplace_back(copy);
    copy->activeSelf_ = original.activeSelf_;
    copy->layer_ = original.layer_;
    copy->editorFlags_ = original.editorFlags_;
    Transform& t = copy->transform();
    const Transform& ot = original.transform();
    t.localPosition_ = ot.localPosition_;
    t.localRotation_ = ot.localRotation_;
    t.localScale_ = ot.localScale_;
    t.parent_ = parent;
    if (parent)
        parent->children_.push_back(&t);
    else
        roots_.push_back(&t);
    t.children_.reserve(ot.children_.size());
    ctx.Add(&original, copy);
    ctx.Add(&ot, &t);
    for (const auto& c : original.components_) {
        // The copy already has its own Transform, whose placement was set above, so only the other
        // components are created.
        if (c.get() == original.transform_ || c->IsBeingDestroyed()) continue;
        if (!c->type_->create) continue;
        std::unique_ptr<Component> nc = c->type_->create();
        nc->object_ = copy;
        nc->type_ = c->type_;
        nc->enabled_ = c->enabled_;
        ctx.Add(c.get(), nc.get());
        pairs.emplace_back(c.get(), nc.get());
        copy->components_.push_back(std::move(nc));
    }
    for (const Transform* child : ot.children_)
        if (!child->object().IsBeingDestroyed()) CloneTree(child->object(), &t, ctx, pairs);
    return copy;
}

// Works in two passes, tree first and fields second, because a field may refer to an object that
// is copied later than its owner. The context then already knows the copy of each original.
SceneObject* Scene::Instantiate(const SceneObject& original, Transform* parent) {
    if (parent && &parent->scene() != this) parent = nullptr;
    // Copying runs no component code, so the working lists are free unless a field's codec copies a
    // tree of its own; that one gets lists of its own.
    CloneContext localContext;
    std::vector<std::pair<const Component*, Component*>> localPairs;
    const bool shared = !cloning_;
    CloneContext& ctx = shared ? cloneContext_ : localContext;
    auto& pairs = shared ? clonePairs_ : localPairs;
    cloning_ = true;
    ctx.Clear();
    pairs.clear();
    SceneObject* copy = CloneTree(original, parent, ctx, pairs);
    // Everything is added before this call, and the lookups made by CopyFields come after it.
    ctx.Seal();
    for (auto& [src, dst] : pairs)
        CopyFields(src->type().Fields(), src, dst, ctx);
    if (shared) {
        cloning_ = false;
        ctx.Clear();
        pairs.clear();
    }
    // Waking comes last, so OnCreated and OnEnabled see copied fields and redirected references.
    PropagateActive(*copy);
    return copy;
}

void Scene::Destroy(Object* target) {
    if (!target) return;
    // SceneObject is final: comparing the exact type says what a cast would.
    if (typeid(*target) == typeid(SceneObject)) {
        auto* obj = static_cast<SceneObject*>(target);
        if (obj->destroying_ || obj->destroyQueued_) return;
        // A second Destroy of the same object returns early on this flag. RunDestroyQueue also
        // reads it on ancestors, to find trees that go with a larger one.
        obj->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying a Transform is not allowed; destroy its object instead");
            return;
        }
        if (c->destroying_) return;
    }
    // Other kinds of Object are queued too, but RunDestroyQueue passes over them. Components carry
    // no queued flag, so one may be in the queue twice.
    destroyQueue_.emplace_back(target);
}

void Scene::DestroyImmediate(Object* target) {
    if (auto* obj = dynamic_cast<SceneObject*>(target))
        DestroyImmediate(obj);
    else if (auto* c = dynamic_cast<Component*>(target))
        DestroyImmediate(c);
}

void Scene::DestroyImmediate(SceneObject* target) {
    if (!target || target->destroying_) return;
    DestroyTrees({&target, 1});
}

void Scene::DestroyImmediate(Component* target) {
    if (!target) return;
    // Transform is final: comparing the exact type says what a cast would.
    if (typeid(*target) == typeid(Transform)) {
        Log::Error("Destroying a Transform is not allowed; destroy its object instead");
        return;
    }
    if (!target->destroying_) DestroyComponentNow(*target);
}

// Lists a parent before its children. DestroyTrees relies on this order: forwards it disables
// top-down, backwards it calls OnDestroyed bottom-up.
void Scene::Collect(SceneObject& obj, std::vector<SceneObject*>& out) const {
    out.push_back(&obj);
    for (Transform* child : obj.transform().children_)
        Collect(child->object(), out);
}

void Scene::DestroyComponentNow(Component& c) {
    // OnDisabled runs while the component still counts as alive; OnDestroyed after.
    if (c.live_) DisableComponent(c);
    c.destroying_ = true;
    StopAllSequences(c, true);
    // A component that was never activated has created_ unset and gets no OnDestroyed.
    if (c.created_ && c.type_->callbacks.OnDestroyed) c.type_->callbacks.OnDestroyed(c);
    c.object().RemoveComponent(&c);
}

// Ends whole trees in fixed steps: collect, mark, disable, OnDestroyed, unlink, free. No root may
// lie inside another's tree, since marking starts only after all are collected and the shared
// objects would be listed twice.
void Scene::DestroyTrees(std::span<SceneObject* const> roots) {
    // The callbacks below may destroy more (this runs again, above `base`) and add objects: walk by
    // index, and hold no iterator into dying_.
    const size_t base = dying_.size();
    for (SceneObject* r : roots)
        if (!r->destroying_) Collect(*r, dying_);
    const size_t end = dying_.size();
    if (end == base) return;
    // Marked before the first callback, so that a nested call skips these roots and
    // PropagateActive leaves these objects alone.
    for (size_t i = base; i < end; ++i)
        dying_[i]->destroying_ = true;
    // Disable top-down, while the hierarchy is still whole.
    for (size_t i = base; i < end; ++i) {
        SceneObject* o = dying_[i];
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component& c = *o->components_[k];
            if (c.live_) DisableComponent(c);
            StopAllSequences(c, true);
        }
    }
    // OnDestroyed bottom-up: children before their parent.
    for (size_t i = end; i-- > base;) {
        SceneObject* o = dying_[i];
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component& c = *o->components_[k];
            // Set only now, not in the pass above, so that OnDisabled still found the component
            // alive. With A holding B and C, and B holding D, the list is A, B, D, C and this pass
            // goes C, D, B, A.
            c.destroying_ = true;
            if (c.created_ && c.type_->callbacks.OnDestroyed) c.type_->callbacks.OnDestroyed(c);
        }
    }
    // Waits until the last callback has returned and covers the whole range before any object is
    // freed.
    for (size_t i = base; i < end; ++i)
        dying_[i]->KillReferences();
    // Unlink the roots of the destroyed trees from their sibling lists: a few one by one, the first
    // sibling at once (children destroyed in order) and the others searched from the back, where new
    // objects sit; many in one pass per list, the roots marked.
    auto siblings = [this](Transform& t) -> std::vector<Transform*>& {
        return t.parent_ ? t.parent_->children_ : roots_;
    };
    if (roots.size() <= 8) {
        for (SceneObject* r : roots) {
            Transform& t = r->transform();
            auto& list = siblings(t);
            if (!list.empty() && list.front() == &t) {
                list.erase(list.begin());
                continue;
            }
            auto it = std::find(list.rbegin(), list.rend(), &t);
            // base() of a reverse iterator points one element further on, hence the extra step.
            // For index 1 of 3, it is rbegin + 1, and the base of rbegin + 2 is begin + 1.
            if (it != list.rend()) list.erase(std::next(it).base());
        }
    } else {
        std::vector<std::vector<Transform*>*> lists;
        lists.reserve(roots.size());
        for (SceneObject* r : roots) {
            r->unlinking_ = true;
            lists.push_back(&siblings(r->transform()));
        }
        // Roots with the same parent gave the same list: 20 siblings leave 20 equal pointers,
        // which sorting and unique reduce to one pass.
        std::sort(lists.begin(), lists.end());
        lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
        for (auto* list : lists)
            std::erase_if(*list, [](Transform* t) { return t->object().unlinking_; });
    }
    // Free the objects (swap-remove from the store).
    for (size_t i = base; i < end; ++i) {
        // Read afresh for each object, since an earlier swap may have moved it. Removing slot 1 of
        // 5 puts the last object in slot 1, updates its storeIndex_ from 4 to 1 and pops the end.
        const size_t idx = dying_[i]->storeIndex_;
        if (idx != store_.size() - 1) {
            std::swap(store_[idx], store_.back());
            store_[idx]->storeIndex_ = idx;
        }
        store_.pop_back();
    }
    // Nested calls have cut the list back to their own base, so only this call's entries go and
    // those of an outer call remain.
    dying_.resize(base);
}

SceneObject* Scene::Find(std::string_view nameOrPath) const {
    // "A/B/C" looks for roots named "A" and asks each for "B/C", trying the next root of that name
    // when one has no match. Inactive roots count here, whereas the plain name search below skips
    // inactive objects.
    if (nameOrPath.find('/') != std::string_view::npos) {
        const size_t slash = nameOrPath.find('/');
        const std::string_view first = nameOrPath.substr(0, slash);
        for (Transform* r : roots_)
            if (r->object().name() == first)
                if (Transform* t = r->Find(nameOrPath.substr(slash + 1))) return &t->object();
        return nullptr;
    }
    SceneObject* found = nullptr;
    VisitHierarchy(false, [&](const SceneObject& o) {
        if (o.name() == nameOrPath) found = const_cast<SceneObject*>(&o);
        return found != nullptr;
    });
    return found;
}

// --- activation and lifecycle ----------------------------------------------------------------

bool Scene::Dispatchable(const Component& c) const {
    return !editMode || c.type_->executeInEditMode;
}

void Scene::ActivateComponent(Component& c) {
    if (!c.created_) {
        // Set before the callback, so that switching the object off and on inside OnCreated does
        // not call it again. It is set even when edit mode holds the callback back.
        c.created_ = true;
        if (c.type_->callbacks.OnCreated && Dispatchable(c)) c.type_->callbacks.OnCreated(c);
        // OnCreated may have destroyed the component or switched its object off; it must not be
        // enabled then.
        if (c.destroying_ || !c.object_->activeInHierarchy()) return;
    }
    if (c.enabled_ && !c.live_) EnableComponent(c);
}

void Scene::EnableComponent(Component& c) {
    if (c.live_ || c.destroying_) return;
    c.live_ = true;
    for (int i = 0; i < kFrameCallbackCount; ++i) {
        const auto which = static_cast<FrameCallback>(i);
        if (!c.type_->HasFrameCallback(which) || !Dispatchable(c)) continue;
        auto& list = lists_[i];
        // The slot is kept so that DisableComponent can blank the entry without searching the
        // list.
        c.listIndex_[i] = static_cast<int>(list.items.size());
        list.items.push_back(&c);
    }
    // A component that has started once is not queued again when re-enabled, and one still waiting
    // keeps its single entry.
    if (!c.started_ && !c.startPending_) {
        c.startPending_ = true;
        pendingStarts_.emplace_back(&c);
    }
    // Comes after the lists are filled, so that a component disabling itself in OnEnabled is taken
    // out of them properly.
    if (c.type_->callbacks.OnEnabled && Dispatchable(c)) c.type_->callbacks.OnEnabled(c);
}

void Scene::DisableComponent(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    for (int i = 0; i < kFrameCallbackCount; ++i) {
        if (c.listIndex_[i] < 0) continue;
        auto& list = lists_[i];
        // The slot is blanked rather than erased, because RunFrameCallbacks may be walking this
        // list by index.
        list.items[static_cast<size_t>(c.listIndex_[i])] = nullptr;
        c.listIndex_[i] = -1;
        ++list.holes;
        // Compacting waits for more than 32 holes that also fill over half the list: 33 holes in
        // 65 slots qualify (66 > 65), 33 in 66 do not.
        if (list.iterating == 0 && list.holes > 32 && list.holes * 2 > list.items.size())
            CompactList(static_cast<FrameCallback>(i));
    }
    StopAllSequences(c, true);
    if (c.type_->callbacks.OnDisabled && Dispatchable(c)) c.type_->callbacks.OnDisabled(c);
}

// Closes the gaps in place, keeping the call order and correcting each moved component's slot.
// From [a, null, b], b goes from slot 2 to 1 and the list shrinks to two.
void Scene::CompactList(FrameCallback which) {
    auto& list = lists_[which];
    if (list.holes == 0 || list.iterating > 0) return;
    size_t w = 0;
    for (size_t r = 0; r < list.items.size(); ++r) {
        Component* c = list.items[r];
        if (!c) continue;
        c->listIndex_[which] = static_cast<int>(w);
        list.items[w++] = c;
    }
    list.items.resize(w);
    list.holes = 0;
}

void Scene::PropagateActive(SceneObject& obj) {
    if (obj.destroying_) return;
    const Transform* parent = obj.transform().parent();
    const bool now = running_ && obj.activeSelf_ && (!parent || parent->object().activeInHierarchy());
    // Unchanged state ends the walk here, because the children take theirs from this object and
    // need no visit.
    if (now == obj.activeInHierarchy_) return;
    obj.activeInHierarchy_ = now;
    // Components may add or remove components and children from their callbacks: walk by index and
    // hold references.
    const size_t compBase = propagateComponents_.size();
    // Copied as references, so a component that a callback destroys reads as null below instead of
    // dangling.
    for (auto& c : obj.components_)
        if (c.get() != obj.transform_) propagateComponents_.emplace_back(c.get());
    const size_t compEnd = propagateComponents_.size();
    for (size_t i = compBase; i < compEnd; ++i) {
        Component* c = propagateComponents_[i].Get();
        if (!c || c->destroying_ || c == obj.transform_) continue;
        if (obj.activeInHierarchy_ != now) break;  // a callback switched the object again
        if (now)
            ActivateComponent(*c);
        else
            DisableComponent(*c);
    }
    propagateComponents_.erase(propagateComponents_.begin() + static_cast<std::ptrdiff_t>(compBase),
                               propagateComponents_.end());
    // Children are listed after the component callbacks, so those just added are included. Each
    // works out its own state from its parent, which stays right even if a callback switched this
    // object back.
    const size_t kidBase = propagateChildren_.size();
    for (Transform* t : obj.transform().children_)
        propagateChildren_.emplace_back(&t->object());
    const size_t kidEnd = propagateChildren_.size();
    for (size_t i = kidBase; i < kidEnd; ++i)
        if (SceneObject* o = propagateChildren_[i].Get()) PropagateActive(*o);
    propagateChildren_.erase(propagateChildren_.begin() + static_cast<std::ptrdiff_t>(kidBase),
                             propagateChildren_.end());
}

void Scene::Activate() {
    if (running_) return;
    // Must come before the walk, since PropagateActive treats every object as inactive while
    // running_ is false.
    running_ = true;
    // A copy is walked because callbacks may add or remove roots.
    std::vector<Ref<SceneObject>> roots;
    for (Transform* r : roots_)
        roots.emplace_back(&r->object());
    for (auto& r : roots)
        if (SceneObject* o = r.Get()) PropagateActive(*o);
    for (auto& s : systems_)
        s->OnSceneStarted(*this);
}

void Scene::Unload() {
    if (unloading_) return;
    // Turns away a second Unload, such as the destructor's after an explicit one, and makes
    // StartSequence refuse new sequences during teardown.
    unloading_ = true;
    std::vector<SceneObject*> roots;
    for (Transform* r : roots_)
        roots.push_back(&r->object());
    DestroyTrees(roots);
    destroyQueue_.clear();
    pendingStarts_.clear();
    sequences_.Clear();
    // Systems go after the objects, so OnDisabled and OnDestroyed can still reach them through
    // GetSystem.
    systems_.clear();
    running_ = false;
}

// --- frame phases ----------------------------------------------------------------------------

void Scene::RunStarts() {
    // Starts may create objects whose components also need starting: process until none is left.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i].Get();
        if (!c) continue;
        // Cleared before the live_ check, because EnableComponent queues a component only while
        // this is false.
        c->startPending_ = false;
        if (!c->live_) continue;  // disabled before it started: queued again when it comes back
        c->started_ = true;
        if (c->type_->callbacks.OnStart && Dispatchable(*c)) c->type_->callbacks.OnStart(*c);
    }
    pendingStarts_.clear();
}

void Scene::RunFrameCallbacks(FrameCallback which) {
    auto& list = lists_[which];
    ++list.iterating;
    // The count is fixed up front: components enabled during the pass are appended beyond it and
    // wait for the next one.
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (!c || !c->started_) continue;
        switch (which) {
            case kPhysicsUpdate:
                // Needs no null check, as EnableComponent lists a component only where its type
                // has that callback.
                c->type_->callbacks.OnPhysicsUpdate(*c);
                break;
            case kFrame:
                c->type_->callbacks.OnFrame(*c);
                break;
            case kLateFrame:
                c->type_->callbacks.OnLateFrame(*c);
                break;
            case kGui:
                c->type_->callbacks.OnGui(*c);
                break;
            default:
                break;
        }
    }
    --list.iterating;
    // Only the outermost pass compacts, since moving entries would upset the indexes of a pass
    // still running.
    if (list.iterating == 0 && list.holes > 0) CompactList(which);
}

void Scene::RunPhysicsStep(float stepSeconds) {
    RunFrameCallbacks(kPhysicsUpdate);
    // Walked by index because a hook may add a system, which can reallocate the vector.
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnPhysicsStep(*this, stepSeconds);
}

void Scene::RunFrameEnd() {
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnFrameEnd(*this);
}

size_t Scene::LiveCount(FrameCallback which) const {
    // Blanked slots still count in items until the list is compacted, so they are subtracted.
    return lists_[which].items.size() - lists_[which].holes;
}

void Scene::RunDestroyQueue() {
    std::vector<SceneObject*> trees;
    // Repeats until the callbacks queue nothing more, so objects destroyed from OnDestroyed also
    // go this frame.
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> queue;
        // Swapped out first, so that Destroy calls made by callbacks fill a fresh list and not the
        // one being walked.
        queue.swap(destroyQueue_);
        trees.clear();
        for (auto& ref : queue) {
            Object* o = ref.Get();
            if (!o) continue;
            if (typeid(*o) == typeid(SceneObject)) {
                auto* obj = static_cast<SceneObject*>(o);
                // A tree whose ancestor is also going is destroyed with it.
                bool covered = false;
                for (Transform* p = obj->transform().parent(); p; p = p->parent())
                    if (p->object().destroyQueued_) covered = true;
                if (!covered) trees.push_back(obj);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                // A component whose object is queued is left to that object's tree. The others end
                // here, ahead of the trees.
                if (!c->destroying_ && !c->object_->destroyQueued_) DestroyComponentNow(*c);
            }
        }
        DestroyTrees(trees);
        // The list keeps its room for the next frame's, unless this one's callbacks queued more.
        queue.clear();
        if (destroyQueue_.empty()) destroyQueue_.swap(queue);
    }
}

// --- sequences -------------------------------------------------------------------------------

SequenceHandle Scene::StartSequence(Component& owner, Sequence seq, bool isDelayedCall) {
    // An invalid sequence gives an empty handle silently, while a disabled owner or an unloading
    // scene also logs a warning.
    if (!seq.Valid()) return {};
    if (!owner.IsLive() || unloading_) {
        Log::Warning("A timed sequence cannot start on '" + owner.object().name() +
                     "': the component is disabled or its object is inactive");
        return {};
    }
    return sequences_.Start(owner, std::move(seq), isDelayedCall);
}

void Scene::StopSequence(Component& owner, SequenceHandle handle) {
    sequences_.Stop(owner, handle);
}

// Disabling and destroying pass true here, so that pending delayed calls end together with the
// component's other sequences.
void Scene::StopAllSequences(Component& owner, bool includeDelayedCalls) {
    sequences_.StopAll(owner, includeDelayedCalls);
}

size_t Scene::RunningSequenceCount() const {
    return sequences_.RunningCount();
}

void Scene::RunDueSequences() {
    sequences_.RunDue();
}

void Scene::RunEndOfFrameSequences() {
    sequences_.RunEndOfFrame();
}

}  // namespace engine
