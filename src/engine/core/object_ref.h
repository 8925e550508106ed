// A weak reference to an engine object (GameObject, Component or any type derived from them,
// and Transform). It turns null once the object has been freed at the end of the frame in
// which it was destroyed, so tweens, delayed calls and game code can hold one safely.
// A new object at the same address never revives an old reference.
#pragma once

#include <memory>
#include <type_traits>

namespace km {

template <class T> class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(T* object) : object_(object) {
        if (object) {
            token_ = object->WeakToken();
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> ObjectRef(const ObjectRef<U>& other)
        : ObjectRef(static_cast<T*>(other.Get())) {}

    // The object, or nullptr once it has been freed.
    T* Get() const { return token_.expired() ? nullptr : object_; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void Reset() {
        object_ = nullptr;
        token_.reset();
    }
    // True when this reference was made from that object (even if both are gone).
    bool Refers(const T* object) const { return object_ == object && object != nullptr; }
    // Identity: two references are equal when they were made from the same live object or
    // are both null.
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.Get() == b.Get(); }

private:
    T* object_ = nullptr;
    std::weak_ptr<void> token_;
};

} // namespace km
