#include "core/IRefCount.h"

namespace core {

IRefCount::~IRefCount() = default;

void IRefCount::release() {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    if (mReleaseHook) {
        mReleaseHook->dispose(this);
    } else {
        delete this;
    }
}

void IRefCount::setReleaseHook(std::unique_ptr<ReleaseHook> hook) {
    mReleaseHook = std::move(hook);
}

} // namespace core
