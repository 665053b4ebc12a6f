#pragma once
// Reflection of the fields that content files set, for components and for plain records.
//
//   struct ItemData {
//       float chance = 0.5f;
//       template <class B> static void Reflect(B& b) { b.Field("chance", &ItemData::chance); }
//   };
//   class Fire : public engine::Component {
//   public:
//       float fireFightScale = 0;
//       engine::Ref<Level> level;
//       static void Reflect(engine::TypeBuilder& b) {
//           b.Field("fireFightScale", &Fire::fireFightScale).With<Clamp>(0.f, 1.f);
//           b.Field("level", &Fire::level);
//       }
//   };
//
// Every field is read from JSON, written to JSON and copied (when an object tree is copied, references
// into the copied tree are redirected to the copy). Supported field types: bool, integers, floats,
// std::string, enums (registered names, or their integer value), Vector2/3/4, Quaternion (Euler
// degrees), Color, Ref<T> to scene objects, components or data assets, std::vector and std::array of
// any of these, and records with a static Reflect.

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {

using Json = nlohmann::ordered_json;

// A content error: `what()` names the file, the object path and the field, then what is wrong.
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Base of field attributes kept for an editor's inspector (clamps, null alerts and the like).
class FieldAttribute {
  public:
    virtual ~FieldAttribute() = default;
    virtual std::string Describe() const = 0;
};

// A numeric range an editor clamps the field into.
class RangeAttribute : public FieldAttribute {
  public:
    RangeAttribute(float min, float max) : Min(min), Max(max) {}
    std::string Describe() const override;
    const float Min, Max;
};

class TooltipAttribute : public FieldAttribute {
  public:
    explicit TooltipAttribute(std::string text) : Text(std::move(text)) {}
    std::string Describe() const override { return "tooltip: " + Text; }
    const std::string Text;
};

class DataAsset;

// --- contexts --------------------------------------------------------------------------------

// What the reader of a file knows: where it is (for messages) and how to resolve references.
class ReadContext {
  public:
    virtual ~ReadContext() = default;
    // {"ref": "id"} → an object of the same file; {"asset": "path"} → a template root (SceneObject)
    // or a data asset. Throws ContentError for what cannot be resolved.
    virtual Object* ResolveReference(const Json& value) = 0;
    // Runs `fn` once every object of the file exists (references may point forward).
    virtual void Defer(std::function<void()> fn) = 0;
    [[noreturn]] void Fail(const std::string& message) const;

    // The location stack for messages: "file.json: object 'A/B': component 'X': field 'y[2]'".
    std::string Where() const;
    std::vector<std::string> location;

    struct Scope {
        Scope(ReadContext& c, std::string part) : ctx(c) { ctx.location.push_back(std::move(part)); }
        ~Scope() { ctx.location.pop_back(); }
        ReadContext& ctx;
    };
};

class WriteContext {
  public:
    virtual ~WriteContext() = default;
    // The JSON form of a reference to `target` ({"ref": id} or {"asset": path}); null for none.
    virtual Json ReferenceTo(const Object* target) = 0;
};

// Maps originals to copies while an object tree is copied.
class CloneContext {
  public:
    std::unordered_map<const Object*, Object*> map;
    Object* Map(Object* original) const {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

// --- codecs ----------------------------------------------------------------------------------

template <class T, class = void>
struct Codec;

namespace detail {
std::string JsonTypeName(const Json& j);
[[noreturn]] void Expected(ReadContext& ctx, const char* what, const Json& got);
Vector3 ReadVector3(const Json& j, ReadContext& ctx);
template <class E>
struct EnumNames;  // specialised by ENGINE_ENUM_NAMES
}  // namespace detail

// Registers the names an enum is written with:  ENGINE_ENUM_NAMES(GroundStyle, {{Flat, "Flat"}, ...})
#define ENGINE_ENUM_NAMES(E, ...)                                                    \
    template <>                                                                      \
    struct engine::detail::EnumNames<E> {                                            \
        static const std::vector<std::pair<E, const char*>>& Get() {                 \
            static const std::vector<std::pair<E, const char*>> names = __VA_ARGS__; \
            return names;                                                            \
        }                                                                            \
    }

template <>
struct Codec<bool> {
    static void Read(const Json& j, bool& v, ReadContext& ctx) {
        if (!j.is_boolean()) detail::Expected(ctx, "true or false", j);
        v = j.get<bool>();
    }
    static Json Write(const bool& v, WriteContext&) { return v; }
    static void Copy(const bool& s, bool& d, CloneContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            if (j.is_number_unsigned()) {
                const auto u = j.get<uint64_t>();
                if (u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
                    ctx.Fail("integer out of range");
                v = static_cast<T>(u);
                return;
            }
            const auto i = j.get<int64_t>();
            if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
                ctx.Fail("integer out of range");
            v = static_cast<T>(i);
            return;
        }
        detail::Expected(ctx, "an integer", j);
    }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_number()) detail::Expected(ctx, "a number", j);
        const double d = j.get<double>();
        if (!std::isfinite(d)) ctx.Fail("number is not finite");
        v = static_cast<T>(d);
    }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (!j.is_string()) detail::Expected(ctx, "a string", j);
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Copy(const std::string& s, std::string& d, CloneContext&) { d = s; }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& j, E& v, ReadContext& ctx) {
        if constexpr (requires { detail::EnumNames<E>::Get(); }) {
            if (j.is_string()) {
                for (const auto& [value, name] : detail::EnumNames<E>::Get())
                    if (j.get<std::string>() == name) {
                        v = value;
                        return;
                    }
                std::string names;
                for (const auto& [value, name] : detail::EnumNames<E>::Get())
                    names += (names.empty() ? "" : ", ") + std::string(name);
                ctx.Fail("unknown value \"" + j.get<std::string>() + "\" (expected one of " + names + ")");
            }
        }
        if (!j.is_number_integer()) detail::Expected(ctx, "an enumeration name or integer", j);
        v = static_cast<E>(j.get<int64_t>());
    }
    static Json Write(const E& v, WriteContext&) {
        if constexpr (requires { detail::EnumNames<E>::Get(); }) {
            for (const auto& [value, name] : detail::EnumNames<E>::Get())
                if (value == v) return name;
        }
        return static_cast<int64_t>(v);
    }
    static void Copy(const E& s, E& d, CloneContext&) { d = s; }
};

template <>
struct Codec<Vector3> {
    static void Read(const Json& j, Vector3& v, ReadContext& ctx) { v = detail::ReadVector3(j, ctx); }
    static Json Write(const Vector3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
    static void Copy(const Vector3& s, Vector3& d, CloneContext&) { d = s; }
};

template <class V>
struct FloatArrayCodec {
    static constexpr int N = sizeof(V) / sizeof(float);
    static void Read(const Json& j, V& v, ReadContext& ctx) {
        if (!j.is_array() || j.size() != N)
            detail::Expected(ctx, N == 2 ? "an array of 2 numbers" : "an array of 4 numbers", j);
        float* out = reinterpret_cast<float*>(&v);
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) detail::Expected(ctx, "a number in the array", j[i]);
            out[i] = j[i].template get<float>();
        }
    }
    static Json Write(const V& v, WriteContext&) {
        const float* in = reinterpret_cast<const float*>(&v);
        Json out = Json::array();
        for (int i = 0; i < N; ++i)
            out.push_back(in[i]);
        return out;
    }
    static void Copy(const V& s, V& d, CloneContext&) { d = s; }
};
template <>
struct Codec<Vector2> : FloatArrayCodec<Vector2> {};
template <>
struct Codec<Vector4> : FloatArrayCodec<Vector4> {};
template <>
struct Codec<Color> : FloatArrayCodec<Color> {};

// Rotations are written as Euler angles in degrees.
template <>
struct Codec<Quaternion> {
    static void Read(const Json& j, Quaternion& v, ReadContext& ctx) {
        v = math::FromEuler(detail::ReadVector3(j, ctx));
    }
    static Json Write(const Quaternion& v, WriteContext&) {
        const Vector3 e = math::ToEuler(v);
        return Json::array({e.x, e.y, e.z});
    }
    static void Copy(const Quaternion& s, Quaternion& d, CloneContext&) { d = s; }
};

// Events are wired at run time, never stored.
template <>
struct Codec<Event> {
    static void Read(const Json&, Event&, ReadContext&) {}
    static Json Write(const Event&, WriteContext&) { return nullptr; }
    static void Copy(const Event&, Event&, CloneContext&) {}
};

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
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_object() || (!j.contains("ref") && !j.contains("asset")))
            detail::Expected(ctx, "null, {\"ref\": id} or {\"asset\": path}", j);
        auto location = ctx.location;
        Ref<T>* target = &v;
        Json copy = j;
        ctx.Defer([target, copy, location, &ctx] {
            auto saved = ctx.location;
            ctx.location = location;
            *target = detail::CastReference<T>(ctx.ResolveReference(copy), ctx);
            ctx.location = saved;
        });
    }
    static Json Write(const Ref<T>& v, WriteContext& ctx) {
        T* t = v.Get();
        if (t == nullptr) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>) {
            // a component is referenced through its object and found again by type
            return ctx.ReferenceTo(&t->object());
        } else {
            return ctx.ReferenceTo(t);
        }
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, CloneContext& ctx) {
        T* t = s.Get();
        if (t == nullptr) {
            d = nullptr;
            return;
        }
        d = static_cast<T*>(dynamic_cast<T*>(ctx.Map(t)));
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, ReadContext& ctx) {
        if (!j.is_array()) detail::Expected(ctx, "an array", j);
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
            Codec<T>::Read(j[i], v[i], ctx);
        }
    }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json out = Json::array();
        for (const auto& e : v)
            out.push_back(Codec<T>::Write(e, ctx));
        return out;
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, CloneContext& ctx) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            Codec<T>::Copy(s[i], d[i], ctx);
    }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
    static void Read(const Json& j, std::array<T, N>& v, ReadContext& ctx) {
        if (!j.is_array() || j.size() != N)
            detail::Expected(ctx, ("an array of " + std::to_string(N) + " elements").c_str(), j);
        for (size_t i = 0; i < N; ++i) {
            ReadContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
            Codec<T>::Read(j[i], v[i], ctx);
        }
    }
    static Json Write(const std::array<T, N>& v, WriteContext& ctx) {
        Json out = Json::array();
        for (const auto& e : v)
            out.push_back(Codec<T>::Write(e, ctx));
        return out;
    }
    static void Copy(const std::array<T, N>& s, std::array<T, N>& d, CloneContext& ctx) {
        for (size_t i = 0; i < N; ++i)
            Codec<T>::Copy(s[i], d[i], ctx);
    }
};

// --- fields ----------------------------------------------------------------------------------

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::vector<std::shared_ptr<const FieldAttribute>> attributes;
    std::function<void(void* owner, const Json&, ReadContext&)> read;
    std::function<Json(const void* owner, WriteContext&)> write;
    std::function<void(const void* src, void* dst, CloneContext&)> copy;

    template <class A>
    const A* Attribute() const {
        for (const auto& a : attributes)
            if (auto* t = dynamic_cast<const A*>(a.get())) return t;
        return nullptr;
    }
};

// Reads, writes and copies every field of `fields` on an owner (a Component* or a record pointer).
void ReadFields(const std::vector<FieldInfo>& fields, void* owner, const Json& object, ReadContext& ctx,
                const std::string& ownerName);
Json WriteFields(const std::vector<FieldInfo>& fields, const void* owner, WriteContext& ctx);
void CopyFields(const std::vector<FieldInfo>& fields, const void* src, void* dst, CloneContext& ctx);

namespace detail {
template <class T>
std::string TypeNameOf() {
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_integral_v<T>)
        return "int";
    else if constexpr (std::is_floating_point_v<T>)
        return "float";
    else if constexpr (std::is_same_v<T, std::string>)
        return "string";
    else if constexpr (std::is_same_v<T, Vector3>)
        return "Vector3";
    else
        return "value";
}
}  // namespace detail

// Collects the fields of an owner type. `Root` is the pointer type the owner is handed in as:
// Component for components, the record type itself for records.
template <class Root>
class FieldBuilder {
  public:
    explicit FieldBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}

    // Declares a field. Declaring a name twice replaces the earlier declaration in place, so a
    // derived type can re-declare a base field without changing the order.
    template <class C, class F>
    FieldBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<Root, C> || std::is_same_v<Root, C>);
        FieldInfo info;
        info.name = name;
        info.typeName = detail::TypeNameOf<F>();
        info.read = [member](void* owner, const Json& j, ReadContext& ctx) {
            Codec<F>::Read(j, static_cast<C*>(static_cast<Root*>(owner))->*member, ctx);
        };
        info.write = [member](const void* owner, WriteContext& ctx) -> Json {
            return Codec<F>::Write(static_cast<const C*>(static_cast<const Root*>(owner))->*member, ctx);
        };
        info.copy = [member](const void* src, void* dst, CloneContext& ctx) {
            Codec<F>::Copy(static_cast<const C*>(static_cast<const Root*>(src))->*member,
                           static_cast<C*>(static_cast<Root*>(dst))->*member, ctx);
        };
        for (auto& existing : fields_)
            if (existing.name == name) {
                existing = std::move(info);
                last_ = &existing;
                return *this;
            }
        fields_.push_back(std::move(info));
        last_ = &fields_.back();
        return *this;
    }

    // Adds an attribute to the field declared last.
    template <class A, class... Args>
    FieldBuilder& With(Args&&... args) {
        if (last_) last_->attributes.push_back(std::make_shared<A>(std::forward<Args>(args)...));
        return *this;
    }

    std::vector<FieldInfo>& Fields() { return fields_; }

  private:
    std::vector<FieldInfo>& fields_;
    FieldInfo* last_ = nullptr;
};

using TypeBuilder = FieldBuilder<Component>;

template <class T>
concept HasReflect = requires(FieldBuilder<T>& b) {
    T::Reflect(b);
};
template <class T>
concept HasComponentReflect = requires(TypeBuilder& b) {
    T::Reflect(b);
};

// The fields of a record type, declared by its static Reflect.
template <class T>
const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        FieldBuilder<T> b(f);
        T::Reflect(b);
        return f;
    }();
    return fields;
}

template <class T>
struct Codec<T, std::enable_if_t<HasReflect<T> && !std::is_base_of_v<Component, T>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_object()) detail::Expected(ctx, "an object", j);
        ReadFields(RecordFields<T>(), &v, j, ctx, "");
    }
    static Json Write(const T& v, WriteContext& ctx) { return WriteFields(RecordFields<T>(), &v, ctx); }
    static void Copy(const T& s, T& d, CloneContext& ctx) { CopyFields(RecordFields<T>(), &s, &d, ctx); }
};

// --- component type records ------------------------------------------------------------------

template <class T>
ComponentType& ComponentType::Of() {
    // Made once and kept for the life of the process.
    static ComponentType& type = *[] {
        auto* made = new ComponentType;
        ComponentType& t = *made;
        t.cppType = &typeid(T);
        t.name = typeid(T).name();
        auto& cb = t.callbacks;
        if constexpr (requires(T & c) { c.OnCreated(); })
            cb.awake = [](Component& c) { static_cast<T&>(c).OnCreated(); };
        if constexpr (requires(T & c) { c.OnEnabled(); })
            cb.onEnable = [](Component& c) { static_cast<T&>(c).OnEnabled(); };
        if constexpr (requires(T & c) { c.OnDisabled(); })
            cb.onDisable = [](Component& c) { static_cast<T&>(c).OnDisabled(); };
        if constexpr (requires(T & c) { c.OnStart(); })
            cb.start = [](Component& c) { static_cast<T&>(c).OnStart(); };
        if constexpr (requires(T & c) { c.OnPhysicsUpdate(); })
            cb.physicsUpdate = [](Component& c) { static_cast<T&>(c).OnPhysicsUpdate(); };
        if constexpr (requires(T & c) { c.OnFrame(); })
            cb.update = [](Component& c) { static_cast<T&>(c).OnFrame(); };
        if constexpr (requires(T & c) { c.OnLateFrame(); })
            cb.lateFrame = [](Component& c) { static_cast<T&>(c).OnLateFrame(); };
        if constexpr (requires(T & c) { c.OnGui(); })
            cb.onGui = [](Component& c) { static_cast<T&>(c).OnGui(); };
        if constexpr (requires(T & c) { c.OnDestroyed(); })
            cb.onDestroy = [](Component& c) { static_cast<T&>(c).OnDestroyed(); };
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerBegin(o); })
            cb.onTriggerBegin = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerBegin(o); };
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerInside(o); })
            cb.onTriggerInside = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerInside(o); };
        if constexpr (requires(T & c, Collider & o) { c.OnTriggerEnd(o); })
            cb.onTriggerEnd = [](Component& c, Collider& o) { static_cast<T&>(c).OnTriggerEnd(o); };
        if constexpr (requires(T & c, const Collision& o) { c.OnContactBegin(o); })
            cb.onContactBegin = [](Component& c, const Collision& o) {
                static_cast<T&>(c).OnContactBegin(o);
            };
        if constexpr (requires(T & c, const Collision& o) { c.OnContactEnd(o); })
            cb.onContactEnd = [](Component& c, const Collision& o) { static_cast<T&>(c).OnContactEnd(o); };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.create = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (HasComponentReflect<T>) {
            TypeBuilder b(t.Fields());
            T::Reflect(b);
        }
        return made;
    }();
    return type;
}

}  // namespace engine
