#pragma once
// Base of everything the engine owns and others refer to: scene objects, components, data assets.
// Code outside the owner holds an Object through Ref<T>, a weak reference that reads as empty
// once its target has been destroyed (there is no way to reach a freed object through a Ref).

#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared between an object and every Ref to it; the object clears `target` when it dies.
struct LifeToken {
    Object* target;
};
}  // namespace detail

class Object {
  public:
    Object() : life_(std::make_shared<detail::LifeToken>(detail::LifeToken{this})) {}
    virtual ~Object() { life_->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A stable id, unique in the process for the object's lifetime.
    uintptr_t InstanceId() const { return reinterpret_cast<uintptr_t>(life_.get()); }
    const std::shared_ptr<detail::LifeToken>& LifeToken() const { return life_; }

  protected:
    // Makes every Ref to this object read as empty before the object is actually freed.
    void KillReferences() { life_->target = nullptr; }

  private:
    std::shared_ptr<detail::LifeToken> life_;
};

// A weak reference to an Object of type T (or derived). Empty when default-made, when made from
// nullptr, or once the target is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit on purpose, components hand out `this`
        if (target) {
            token_ = static_cast<const Object*>(target)->LifeToken();
            ptr_ = target;
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return token_ && token_->target ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }  // NOLINT

    // True when this Ref was given a target at some point, even if that target is gone.
    bool WasSet() const { return token_ != nullptr; }
    void Reset() { *this = Ref(); }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

  private:
    std::shared_ptr<detail::LifeToken> token_;
    T* ptr_ = nullptr;
};

}  // namespace engine
