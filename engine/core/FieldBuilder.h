#pragma once
// Collects the reflected fields of a type; see Reflection.h for how a type declares them.

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Codec.h"
#include "engine/core/FieldInfo.h"
#include "engine/core/ReflectionFwd.h"

namespace engine {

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
// The numbers of a float or float-vector value, for read checks; how many there are.
template <class F>
int NumbersOf(const F& v, float* out) {
    if constexpr (std::is_same_v<F, float>) {
        out[0] = v;
        return 1;
    } else if constexpr (std::is_same_v<F, Vector2> || std::is_same_v<F, Vector3>) {
        for (int i = 0; i < F::length(); ++i)
            out[i] = v[i];
        return F::length();
    } else {
        return 0;
    }
}

// Reads, writes and copies the member `F C::*` of an owner handed in as a `Root` pointer.
template <class Root, class C, class F>
struct MemberAccess {
    static F C::*Member(const FieldInfo& field) {
        F C::*member;
        std::memcpy(&member, field.member.data(), sizeof member);
        return member;
    }
    static void Read(const FieldInfo& field, void* owner, const Json& j, ReadContext& ctx) {
        Codec<F>::Read(j, static_cast<C*>(static_cast<Root*>(owner))->*Member(field), ctx);
    }
    static void Write(const FieldInfo& field, const void* owner, Json& out, WriteContext& ctx) {
        Codec<F>::Write(static_cast<const C*>(static_cast<const Root*>(owner))->*Member(field), out, ctx);
    }
    static void Copy(const FieldInfo& field, const void* src, void* dst, CloneContext& ctx) {
        const auto member = Member(field);
        Codec<F>::Copy(static_cast<const C*>(static_cast<const Root*>(src))->*member,
                       static_cast<C*>(static_cast<Root*>(dst))->*member, ctx);
    }
    static int Numbers(const FieldInfo& field, const void* owner, float* out) {
        return NumbersOf(static_cast<const C*>(static_cast<const Root*>(owner))->*Member(field), out);
    }
};
}  // namespace detail

// Collects the fields of an owner type. `Root` is the pointer type the owner is handed in as:
// Component for components (TypeBuilder), DataAsset for data assets (AssetBuilder), the record type
// itself for records.
template <class Root>
class FieldBuilder {
  public:
    explicit FieldBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}

    // Declares a field. Declaring a name twice replaces the earlier declaration in place, so a
    // derived type can re-declare a base field without changing the order.
    template <class C, class F>
    FieldBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<Root, C> || std::is_same_v<Root, C>);
        using Access = detail::MemberAccess<Root, C, F>;
        static_assert(sizeof member == sizeof(FieldInfo::member));
        FieldInfo info;
        info.name = std::move(name);
        info.typeName = detail::TypeNameOf<F>();
        info.read = &Access::Read;
        info.write = &Access::Write;
        info.copy = &Access::Copy;
        info.numbers = &Access::Numbers;
        std::memcpy(info.member.data(), &member, sizeof member);
        last_ = &AddField(fields_, std::move(info));
        return *this;
    }

    // Adds an attribute to the field declared last.
    template <class A, class... Args>
    FieldBuilder& With(Args&&... args) {
        if (last_) last_->attributes.push_back(std::make_shared<A>(std::forward<Args>(args)...));
        return *this;
    }

    // Refuses, when a file is read, a value of the field declared last (a float, or every number of a
    // vector) outside min .. max: sizes the drawing cannot use, named with the file and field.
    FieldBuilder& Within(float min, float max) {
        if (!last_ || !last_->numbers) return *this;
        last_->bounded = true;
        last_->min = min;
        last_->max = max;
        return *this;
    }

    std::vector<FieldInfo>& Fields() { return fields_; }

  private:
    std::vector<FieldInfo>& fields_;
    FieldInfo* last_ = nullptr;
};

template <class T>
concept HasReflect = requires(FieldBuilder<T>& b) {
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
        if (!detail::IsObject(j)) detail::Expected(ctx, "an object", j);
        ReadFields(RecordFields<T>(), &v, j, ctx, "");
    }
    static void Write(const T& v, Json& out, WriteContext& ctx) {
        WriteFields(RecordFields<T>(), &v, out, ctx);
    }
    static void Copy(const T& s, T& d, CloneContext& ctx) { CopyFields(RecordFields<T>(), &s, &d, ctx); }
};

}  // namespace engine
