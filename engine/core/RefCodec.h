#pragma once
// The codec of Ref<T> fields: {"ref": id} within a file, {"asset": path} for a template root or a data
// asset, null for none. A reference to a component is stored as its object and found again by type.

#include <type_traits>

#include "engine/core/Codec.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace detail {
// Turns a resolved reference into a T: the object itself, the first T on an object, or a data asset.
template <class T>
T* CastReference(Object* o, ReadContext& ctx) {
    if (o == nullptr) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_base_of_v<Component, T>) {
        if (auto* so = dynamic_cast<SceneObject*>(o)) {
            if (T* c = so->Find<T>()) return c;
            ctx.Fail("object '" + so->name() + "' has no component of the field's type");
        }
    }
    ctx.Fail("reference points at something of another type");
}
}  // namespace detail

template <class T>
struct Codec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        if (detail::IsNull(j)) {
            v = nullptr;
            return;
        }
        if (!detail::IsReference(j)) detail::Expected(ctx, "null, {\"ref\": id} or {\"asset\": path}", j);
        ctx.DeferReference(j, &v, [](void* field, Object* target, ReadContext& at) {
            *static_cast<Ref<T>*>(field) = detail::CastReference<T>(target, at);
        });
    }
    static void Write(const Ref<T>& v, Json& out, WriteContext& ctx) {
        T* t = v.Get();
        if (t == nullptr) {
            detail::SetNull(out);
        } else if constexpr (std::is_base_of_v<Component, T>) {
            // a component is referenced through its object and found again by type
            detail::SetReference(out, ctx, &t->object());
        } else {
            detail::SetReference(out, ctx, t);
        }
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, CloneContext& ctx) {
        T* t = s.Get();
        if (t == nullptr) {
            d = nullptr;
            return;
        }
        // A reference out of the copied tree keeps its target, with no cast to ask.
        Object* mapped = ctx.Map(t);
        d = mapped == static_cast<Object*>(t) ? t : dynamic_cast<T*>(mapped);
    }
};

}  // namespace engine
