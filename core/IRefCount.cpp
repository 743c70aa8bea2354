/*
 * Ends the life of counted objects through a release hook or a plain delete.
 */
#include "core/IRefCount.h"

namespace core {

IRefCount::~IRefCount() = default;

void IRefCount::dispose() {
    if (mReleaseHook) {
        mReleaseHook->dispose(this);
    } else {
        delete this;
    }
}

// A null hook brings back the plain delete.
void IRefCount::setReleaseHook(std::unique_ptr<ReleaseHook> hook) {
    mReleaseHook = std::move(hook);
}

} // namespace core
