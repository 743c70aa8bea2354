#pragma once
// A plain pointer to a frame that turns null when the frame is destroyed.
// Skins refer to their frames without a count: the frames usually hold the
// mesh that holds the skin, and a count would make a cycle.

#include "scene/Frame.h"

namespace norvo::geometry {

class FrameLink final : private scene::HandledObject::DestructionObserver {
public:
    FrameLink() = default;
    explicit FrameLink(scene::Frame* frame) { reset(frame); }
    FrameLink(const FrameLink& other) : DestructionObserver() { reset(other.mFrame); }
    FrameLink& operator=(const FrameLink& other) {
        reset(other.mFrame);
        return *this;
    }
    virtual ~FrameLink() { reset(nullptr); }

    scene::Frame* get() const { return mFrame; }
    void reset(scene::Frame* frame) {
        if (frame == mFrame) {
            return;
        }
        if (mFrame != nullptr) {
            mFrame->removeDestructionObserver(*this);
        }
        mFrame = frame;
        if (mFrame != nullptr) {
            mFrame->addDestructionObserver(*this);
        }
    }

private:
    void handledObjectDestroyed(scene::HandledObject& /*object*/) override { mFrame = nullptr; }

    scene::Frame* mFrame = nullptr;
};

} // namespace norvo::geometry
