/*
 * Keeps a counted object alive for as long as a holder points to it. Construction from a raw
 * pointer and copying add a reference, moving hands one over without touching the count, and
 * destruction releases it. The count lives in the object itself, so separate holders made from the
 * same raw pointer share it.
 */
#pragma once
// Holder of one reference to an IRefCount-derived object.

#include "core/IRefCount.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace core {

// Null is a valid state that counting skips, but the dereferencing operators do not test for it.
template <typename T>
class SmartPtr {
public:
    SmartPtr() noexcept = default;
    SmartPtr(std::nullptr_t) noexcept {}
    // A new object starts at count zero, so wrapping it gives one, and dropping this sole holder
    // disposes of it.
    SmartPtr(T* object) noexcept : mObject(object) { acquire(); }
    SmartPtr(const SmartPtr& other) noexcept : mObject(other.mObject) { acquire(); }
    SmartPtr(SmartPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    // Accepts holders of convertible types, such as derived classes; for others this overload
    // drops out of resolution.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPtr(const SmartPtr<U>& other) noexcept : mObject(other.get()) { acquire(); }

    ~SmartPtr() {
        if (mObject != nullptr) {
            mObject->release();
        }
    }

    SmartPtr& operator=(T* object) {
        reset(object);
        return *this;
    }
    SmartPtr& operator=(const SmartPtr& other) {
        reset(other.mObject);
        return *this;
    }
    SmartPtr& operator=(SmartPtr&& other) noexcept {
        if (this != &other) {
            // Both pointers are updated before the release, because disposing of the old object
            // may run code that reaches either holder.
            T* old = std::exchange(mObject, std::exchange(other.mObject, nullptr));
            if (old != nullptr) {
                old->release();
            }
        }
        return *this;
    }

    // Takes the new reference before dropping the old one, so an object
    // reachable only through the old one survives until it is stored.
    void reset(T* object = nullptr) {
        // This holder's reference is already counted, so nothing changes.
        if (object == mObject) {
            return;
        }
        if (object != nullptr) {
            object->addRef();
        }
        T* old = std::exchange(mObject, object);
        if (old != nullptr) {
            old->release();
        }
    }

    // The raw pointer carries no reference of its own, so the caller needs a holder to outlast
    // this one.
    T* get() const noexcept { return mObject; }
    T* operator->() const noexcept { return mObject; }
    T& operator*() const noexcept { return *mObject; }
    explicit operator bool() const noexcept { return mObject != nullptr; }

    friend bool operator==(const SmartPtr& a, const SmartPtr& b) noexcept { return a.mObject == b.mObject; }
    friend bool operator==(const SmartPtr& a, const T* b) noexcept { return a.mObject == b; }
    friend bool operator==(const SmartPtr& a, std::nullptr_t) noexcept { return a.mObject == nullptr; }
    friend bool operator<(const SmartPtr& a, const SmartPtr& b) noexcept { return a.mObject < b.mObject; }

private:
    void acquire() noexcept {
        if (mObject != nullptr) {
            mObject->addRef();
        }
    }

    T* mObject = nullptr;
};

} // namespace core
