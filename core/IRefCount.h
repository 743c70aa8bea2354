#pragma once
// Intrusive reference count shared by every counted engine object.

#include <atomic>
#include <cstdint>
#include <memory>

namespace core {

class IRefCount {
public:
    // Decides the fate of an object whose count reached zero instead of
    // the plain delete.
    class ReleaseHook {
    public:
        virtual ~ReleaseHook() = default;
        virtual void dispose(IRefCount* object) = 0;
    };

    IRefCount() = default;
    // A copy is a new object: it starts uncounted and without a hook.
    IRefCount(const IRefCount&) noexcept {}
    IRefCount& operator=(const IRefCount&) noexcept { return *this; }
    virtual ~IRefCount();

    void addRef() noexcept { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) [[unlikely]] {
            dispose();
        }
    }

    std::int32_t getRefCount() const noexcept { return mRefCount.load(std::memory_order_relaxed); }
    void setReleaseHook(std::unique_ptr<ReleaseHook> hook);

private:
    // The count reached zero: the hook decides, or the object is deleted.
    void dispose();

    std::unique_ptr<ReleaseHook> mReleaseHook;
    std::atomic<std::int32_t> mRefCount{0};
};

} // namespace core
