#pragma once
// Base of everything the engine owns and others refer to: scene objects, components, data assets.
// Code outside the owner holds an Object through Ref<T>, a weak reference that reads as empty
// once its target has been destroyed (there is no way to reach a freed object through a Ref).
//
// Objects and their Refs belong to the thread that runs the engine: the count of a life token is a
// plain integer, since a scene makes and copies them by the hundred thousand and an atomic count
// would cost more than the rest of a Ref.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared between an object and every Ref to it; the object clears `target` when it dies, and the
// token is recycled once neither the object nor any Ref holds it. Tokens and objects come from the
// thread's slabs (Object.cpp), and a slot given back is reused lowest address first.
struct LifeToken {
    Object* target;
    uint32_t holders;
};
LifeToken* AcquireLifeToken(Object* target);  // held once, by the object
void RecycleLifeToken(LifeToken* token);
void* TakeObjectMemory(std::size_t size);
void GiveObjectMemory(void* memory, std::size_t size) noexcept;
inline void HoldLifeToken(LifeToken* token) {
    ++token->holders;
}
inline void DropLifeToken(LifeToken* token) {
    if (--token->holders == 0) RecycleLifeToken(token);
}
}  // namespace detail

class Object {
  public:
    Object() : life_(detail::AcquireLifeToken(this)) {}
    virtual ~Object() {
        life_->target = nullptr;
        detail::DropLifeToken(life_);
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects made with `new` (scene objects, components, assets) come from slabs of their size kept by
    // the thread, the lowest free slot first: a scene that makes and ends them by the hundred thousand
    // neither asks the allocator for each one nor scatters them over the heap as it goes on.
    static void* operator new(std::size_t size) { return detail::TakeObjectMemory(size); }
    static void operator delete(void* memory, std::size_t size) noexcept {
        detail::GiveObjectMemory(memory, size);
    }
    static void* operator new(std::size_t size, std::align_val_t align) {
        return ::operator new(size, align);
    }
    static void operator delete(void* memory, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(memory, align);
    }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // A stable id, unique in the process for the object's lifetime.
    uintptr_t InstanceId() const { return reinterpret_cast<uintptr_t>(life_); }
    detail::LifeToken* LifeToken() const { return life_; }

  protected:
    // Makes every Ref to this object read as empty before the object is actually freed.
    void KillReferences() { life_->target = nullptr; }

  private:
    detail::LifeToken* life_;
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
            detail::HoldLifeToken(token_);
            ptr_ = target;
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    Ref(const Ref& other) : token_(other.token_), ptr_(other.ptr_) {
        if (token_) detail::HoldLifeToken(token_);
    }
    Ref(Ref&& other) noexcept : token_(other.token_), ptr_(other.ptr_) {
        other.token_ = nullptr;
        other.ptr_ = nullptr;
    }
    Ref& operator=(const Ref& other) {
        if (other.token_) detail::HoldLifeToken(other.token_);
        if (token_) detail::DropLifeToken(token_);
        token_ = other.token_;
        ptr_ = other.ptr_;
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            if (token_) detail::DropLifeToken(token_);
            token_ = other.token_;
            ptr_ = other.ptr_;
            other.token_ = nullptr;
            other.ptr_ = nullptr;
        }
        return *this;
    }
    ~Ref() {
        if (token_) detail::DropLifeToken(token_);
    }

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
    detail::LifeToken* token_ = nullptr;
    T* ptr_ = nullptr;
};

}  // namespace engine
