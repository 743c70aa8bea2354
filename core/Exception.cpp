/*
 * Builds exceptions from formatted text and copies them together with their cause chain. Each
 * object owns its cause, so copying, assigning and cloning duplicate it through the virtual clone,
 * which keeps the cause's dynamic class. The descriptions are built on first request and cached,
 * and the setters clear the ones they make stale.
 */
#include "core/Exception.h"

#include <utility>

namespace core {

NORVO_DEFINE_TYPE(Exception, "Exception")

Exception::Exception(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    mMessage = vformat(format, args);
    va_end(args);
}

Exception::Exception(Message message) : mMessage(std::move(message.text)) {}

Exception::Exception(const Exception& other)
    : std::exception(other), mMessage(other.mMessage), mDescription(other.mDescription) {
    if (other.mCause != nullptr) {
        other.mCause->clone(mCause);
    }
}

Exception& Exception::operator=(const Exception& other) {
    if (this != &other) {
        // The new cause is cloned before the old one is deleted, so if cloning throws, this object
        // still has its cause and message.
        Exception* cause = nullptr;
        if (other.mCause != nullptr) {
            other.mCause->clone(cause);
        }
        delete mCause;
        mCause = cause;
        mMessage = other.mMessage;
        mDescription = other.mDescription;
        mFullDescription.clear();
    }
    return *this;
}

Exception::~Exception() {
    delete mCause;
}

void Exception::setCause(Exception* cause) {
    // Setting the cause already held must do nothing, since deleting it would leave a dangling
    // pointer.
    if (cause != mCause) {
        delete mCause;
        mCause = cause;
        mFullDescription.clear();
    }
}

void Exception::setMessage(std::string text) {
    mMessage = std::move(text);
    mDescription.clear();
    mFullDescription.clear();
}

void Exception::clone(Exception*& target) const {
    // A target that already exists keeps its own class and receives the message and cause.
    if (target == nullptr) {
        target = new Exception(Message{mMessage});
    }
    copyInto(*target);
}

void Exception::copyInto(Exception& target) const {
    if (&target == this) {
        return;
    }
    target.setMessage(mMessage);
    Exception* cause = nullptr;
    if (mCause != nullptr) {
        mCause->clone(cause);
    }
    // A null cause is passed on too, which deletes the one the target held before.
    target.setCause(cause);
}

const std::string& Exception::getDescription() const {
    // Empty means not built yet; a built text holds at least the colon and space.
    if (mDescription.empty()) {
        mDescription = getType().getName();
        mDescription += ": ";
        mDescription += mMessage;
    }
    return mDescription;
}

const std::string& Exception::getFullDescription() const {
    if (mFullDescription.empty()) {
        mFullDescription = getType().getName();
        mFullDescription += ": ";
        mFullDescription += mMessage;
        if (mCause != nullptr) {
            mFullDescription += "\n[Caused by: ";
            // The recursion nests the blocks: A caused by B caused by C ends in two closing
            // brackets.
            mFullDescription += mCause->getFullDescription();
            mFullDescription += "]";
        }
    }
    return mFullDescription;
}

NORVO_DEFINE_EXCEPTION(IllegalArgumentException, "IllegalArgumentException", Exception)
NORVO_DEFINE_EXCEPTION(UnsupportedOperationException, "UnsupportedOperationException", Exception)
NORVO_DEFINE_EXCEPTION(IllegalStateException, "IllegalStateException", Exception)

} // namespace core
