#pragma once
// The OpenGL mirrors of the depth, blend, alpha, cull-and-scissor and polygon
// states. Each apply sends only what differs between current and requested;
// the scissor box and the polygon offset are sent on every apply while on.

#include "renderer/State.h"
#include "renderer/gl/GLDispatch.h"

namespace norvo::renderer::gl {

class GLRenderer;

// The enable rule of every flag: a call only on a transition.
void applyEnable(const GLDispatch& gl, GLenum capability, bool requested, bool& current);
// glIsEnabled as a bool.
bool isEnabled(const GLDispatch& gl, GLenum capability);

// Each state's isSettled() is true only when its apply would send nothing and
// change nothing, so the state set can skip the call. They are inline and
// combine their tests with & rather than && : the state set asks all of them
// on every draw, and a few compares without branches cost less than a call.
// Floats compare with ==, as apply does, so a NaN never counts as settled.

class GLDepthState : public DepthState {
public:
    explicit GLDepthState(GLRenderer& renderer);
    bool isSettled() const {
        const DepthRecord& r = mRequested;
        const DepthRecord& c = mCurrent;
        // The range apply wants: the requested one, else the camera's, else none.
        const bool ownRange = r.mCustomRange | mCamera.mOwnRange;
        const float nearValue = r.mCustomRange ? r.mNear : mCamera.mNear;
        const float farValue = r.mCustomRange ? r.mFar : mCamera.mFar;
        return (r.mEnabled == c.mEnabled) & ((!r.mEnabled) | (r.mFunction == c.mFunction)) &
               (r.mWriteEnabled == c.mWriteEnabled) & (c.mCustomRange == ownRange) &
               ((!ownRange) | ((nearValue == c.mNear) & (farValue == c.mFar)));
    }
    void apply() override;
    void readBack() override;

private:
    void sendRange(float nearValue, float farValue);

    const GLDispatch& mGL;
};

class GLBlendState : public BlendState {
public:
    explicit GLBlendState(GLRenderer& renderer);
    bool isSettled() const {
        const BlendRecord& r = mRequested;
        const BlendRecord& c = mCurrent;
        return (r.mEnabled == c.mEnabled) &
               ((!r.mEnabled) | ((r.mSource == c.mSource) & (r.mDestination == c.mDestination)));
    }
    void apply() override;
    void readBack() override;

private:
    const GLDispatch& mGL;
};

class GLAlphaState : public AlphaState {
public:
    explicit GLAlphaState(GLRenderer& renderer);
    bool isSettled() const {
        const AlphaRecord& r = mRequested;
        const AlphaRecord& c = mCurrent;
        return (r.mEnabled == c.mEnabled) &
               ((!r.mEnabled) | ((r.mFunction == c.mFunction) & (r.mReference == c.mReference)));
    }
    void apply() override;
    void readBack() override;

private:
    const GLDispatch& mGL;
};

class GLCullState : public CullState {
public:
    explicit GLCullState(GLRenderer& renderer);
    // The scissor box is sent on every apply while the test is on.
    bool isSettled() const {
        const CullRecord& r = mRequested;
        const CullRecord& c = mCurrent;
        return (r.mCullEnabled == c.mCullEnabled) & ((!r.mCullEnabled) | (r.mFace == c.mFace)) &
               (!r.mScissorEnabled) & (!c.mScissorEnabled);
    }
    void apply() override;
    void readBack() override;

private:
    GLRenderer& mRenderer;
    const GLDispatch& mGL;
};

class GLPolygonState : public PolygonState {
public:
    explicit GLPolygonState(GLRenderer& renderer);
    // The offset is sent on every apply while a mode of it is on.
    bool isSettled() const {
        constexpr std::int32_t kOffsets = OFFSET_FILL | OFFSET_LINE | OFFSET_POINT;
        const PolygonRecord& r = mRequested;
        const PolygonRecord& c = mCurrent;
        return (r.mFace == c.mFace) & (r.mMode == c.mMode) & ((r.mOffsetModes & kOffsets) == 0) &
               ((c.mOffsetModes & kOffsets) == 0);
    }
    void apply() override;
    void readBack() override;

private:
    const GLDispatch& mGL;
};

} // namespace norvo::renderer::gl
