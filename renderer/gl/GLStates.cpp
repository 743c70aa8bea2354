/*
 * Carries the requested depth, blend, alpha, cull, scissor and polygon records over to OpenGL.
 * Each apply compares requested with current, sends what differs and stores what it sent in
 * current, so that the next apply and isSettled see the true state. Each readBack goes the other
 * way: it queries OpenGL, fills current and copies it to requested. Both raise the revision, which
 * tells GLStateSet that its snapshot may be out of date.
 */
#include "renderer/gl/GLStates.h"

#include "renderer/RenderContext.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateTables.h"

#include <algorithm>
#include <limits>

namespace norvo::renderer::gl {

namespace {

// Saturates instead of wrapping, so a far-off coordinate stays far off on the same side.
GLint clampToInt(std::int64_t value) {
    return static_cast<GLint>(std::clamp<std::int64_t>(value, std::numeric_limits<GLint>::min(),
                                                       std::numeric_limits<GLint>::max()));
}

GLsizei clampToSize(std::int64_t value) {
    // The lower bound is 0 because OpenGL rejects a negative width or height and would keep the
    // old scissor box.
    return static_cast<GLsizei>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<GLsizei>::max()));
}

GLint readInt(const GLDispatch& gl, GLenum name, GLint fallback) {
    // OpenGL leaves the variable untouched when it refuses a query, so the fallback has to be in
    // place before the call.
    GLint value = fallback;
    gl.GetIntegerv(name, &value);
    return value;
}

GLfloat readFloat(const GLDispatch& gl, GLenum name, GLfloat fallback) {
    GLfloat value = fallback;
    gl.GetFloatv(name, &value);
    return value;
}

} // namespace

void applyEnable(const GLDispatch& gl, GLenum capability, bool requested, bool& current) {
    if (requested == current) {
        return;
    }
    if (requested) {
        gl.Enable(capability);
    } else {
        gl.Disable(capability);
    }
    // Updated only after a transition; the caller's record thereby always matches the last call
    // made through it.
    current = requested;
}

bool isEnabled(const GLDispatch& gl, GLenum capability) {
    return gl.IsEnabled(capability) != GL_FALSE;
}

// --- Depth --------------------------------------------------------------------

GLDepthState::GLDepthState(GLRenderer& renderer) : mGL(renderer.gl()) {}

void GLDepthState::sendRange(float nearValue, float farValue) {
    mGL.DepthRange(static_cast<GLclampd>(nearValue), static_cast<GLclampd>(farValue));
    // Both values are stored with the call, since apply decides by them whether the range must be
    // sent again.
    mCurrent.mNear = nearValue;
    mCurrent.mFar = farValue;
}

void GLDepthState::apply() {
    // Raised even if nothing is sent below, which costs GLStateSet one full check at most but
    // never hides a change.
    ++mRevision;
    applyEnable(mGL, GL_DEPTH_TEST, mRequested.mEnabled, mCurrent.mEnabled);
    // A function chosen while the test is off stays pending until the test is enabled. isSettled
    // ignores it in the same way, so the two conditions must change together.
    if (mRequested.mEnabled && mRequested.mFunction != mCurrent.mFunction) {
        mGL.DepthFunc(tables::compareFunction(mRequested.mFunction));
        // Stores the index, not the OpenGL value: going from 7 to 9 sends GL_ALWAYS a second time,
        // which does no harm.
        mCurrent.mFunction = mRequested.mFunction;
    }
    if (mRequested.mWriteEnabled != mCurrent.mWriteEnabled) {
        mGL.DepthMask(mRequested.mWriteEnabled ? GL_TRUE : GL_FALSE);
        mCurrent.mWriteEnabled = mRequested.mWriteEnabled;
    }
    // A requested range takes precedence over the camera's; the early return keeps the camera's
    // range from replacing it.
    if (mRequested.mCustomRange) {
        mCurrent.mCustomRange = true;
        if (mRequested.mNear != mCurrent.mNear || mRequested.mFar != mCurrent.mFar) {
            sendRange(mRequested.mNear, mRequested.mFar);
        }
        return;
    }
    if (mCamera.mOwnRange) {
        // Stored into current, or the range would be sent on every apply.
        if (mCamera.mNear != mCurrent.mNear || mCamera.mFar != mCurrent.mFar) {
            sendRange(mCamera.mNear, mCamera.mFar);
        }
    } else if (mCurrent.mCustomRange) {
        // Nobody wants a range any more, so OpenGL's default comes back. The flag is cleared just
        // below, so this is sent once and not on every apply.
        sendRange(0.0f, 1.0f);
    }
    // A range taken from the camera counts as custom too; when the camera gives it up, the next
    // apply then finds the flag set and restores 0 to 1.
    mCurrent.mCustomRange = mCamera.mOwnRange;
}

void GLDepthState::readBack() {
    ++mRevision;
    mCurrent.mEnabled = isEnabled(mGL, GL_DEPTH_TEST);
    GLboolean write = GL_TRUE;
    mGL.GetBooleanv(GL_DEPTH_WRITEMASK, &write);
    mCurrent.mWriteEnabled = write != GL_FALSE;
    mCurrent.mFunction = tables::compareIndex(readInt(mGL, GL_DEPTH_FUNC, GL_LESS));
    GLfloat range[2] = {0.0f, 1.0f};
    mGL.GetFloatv(GL_DEPTH_RANGE, range);
    mCurrent.mNear = range[0];
    mCurrent.mFar = range[1];
    // Whatever range was read counts as not custom, so apply leaves it alone until the request or
    // the camera asks for one.
    mCurrent.mCustomRange = false;
    // With both records equal, a following apply sends nothing for them; only a camera with its
    // own range can still cause a call.
    mRequested = mCurrent;
}

// --- Blend --------------------------------------------------------------------

GLBlendState::GLBlendState(GLRenderer& renderer) : mGL(renderer.gl()) {}

void GLBlendState::apply() {
    ++mRevision;
    applyEnable(mGL, GL_BLEND, mRequested.mEnabled, mCurrent.mEnabled);
    // One call takes both factors, so a change in either sends the pair. With blending off, the
    // change waits until it is enabled.
    if (mRequested.mEnabled &&
        (mRequested.mSource != mCurrent.mSource || mRequested.mDestination != mCurrent.mDestination)) {
        mGL.BlendFunc(tables::blendFactor(mRequested.mSource), tables::blendFactor(mRequested.mDestination));
        mCurrent.mSource = mRequested.mSource;
        mCurrent.mDestination = mRequested.mDestination;
    }
}

void GLBlendState::readBack() {
    ++mRevision;
    mCurrent.mEnabled = isEnabled(mGL, GL_BLEND);
    mCurrent.mSource = tables::blendIndex(readInt(mGL, GL_BLEND_SRC, GL_ONE));
    mCurrent.mDestination = tables::blendIndex(readInt(mGL, GL_BLEND_DST, GL_ZERO));
    mRequested = mCurrent;
}

// --- Alpha --------------------------------------------------------------------

GLAlphaState::GLAlphaState(GLRenderer& renderer) : mGL(renderer.gl()) {}

void GLAlphaState::apply() {
    ++mRevision;
    applyEnable(mGL, GL_ALPHA_TEST, mRequested.mEnabled, mCurrent.mEnabled);
    // Function and reference also travel in one call, and wait in the same way while the test is
    // off.
    if (mRequested.mEnabled &&
        (mRequested.mFunction != mCurrent.mFunction || mRequested.mReference != mCurrent.mReference)) {
        mGL.AlphaFunc(tables::compareFunction(mRequested.mFunction), mRequested.mReference);
        mCurrent.mFunction = mRequested.mFunction;
        mCurrent.mReference = mRequested.mReference;
    }
}

void GLAlphaState::readBack() {
    ++mRevision;
    mCurrent.mEnabled = isEnabled(mGL, GL_ALPHA_TEST);
    mCurrent.mFunction = tables::compareIndex(readInt(mGL, GL_ALPHA_TEST_FUNC, GL_ALWAYS));
    mCurrent.mReference = readFloat(mGL, GL_ALPHA_TEST_REF, 0.0f);
    mRequested = mCurrent;
}

// --- Cull and scissor ---------------------------------------------------------

GLCullState::GLCullState(GLRenderer& renderer) : mRenderer(renderer), mGL(renderer.gl()) {}

void GLCullState::apply() {
    ++mRevision;
    applyEnable(mGL, GL_CULL_FACE, mRequested.mCullEnabled, mCurrent.mCullEnabled);
    // The face matters only while culling is on; a change made before that is sent by the apply
    // that enables it.
    if (mRequested.mCullEnabled && mRequested.mFace != mCurrent.mFace) {
        mGL.CullFace(tables::face(mRequested.mFace));
        mCurrent.mFace = mRequested.mFace;
    }
    // Switching the test off leaves the box in current as it was last stored, since OpenGL ignores
    // it until the test is on again.
    if (!mRequested.mScissorEnabled) {
        applyEnable(mGL, GL_SCISSOR_TEST, false, mCurrent.mScissorEnabled);
        return;
    }
    applyEnable(mGL, GL_SCISSOR_TEST, true, mCurrent.mScissorEnabled);
    // Stored without a comparison: the box sent also depends on the viewport height and the
    // rotation, so an equal rectangle does not mean an equal call.
    mCurrent.mX = mRequested.mX;
    mCurrent.mY = mRequested.mY;
    mCurrent.mWidth = mRequested.mWidth;
    mCurrent.mHeight = mRequested.mHeight;
    mScissorViewport = &mRenderer.getViewport();
    // Rectangles come from streams: the arithmetic is 64-bit and clamped.
    const std::int64_t x = mRequested.mX;
    const std::int64_t y = mRequested.mY;
    const std::int64_t width = mRequested.mWidth;
    const std::int64_t height = mRequested.mHeight;
    // Needed to turn a distance from the top into one from the bottom: with a height of 480, a
    // rectangle at y 20 that is 100 high starts at row 360.
    const auto viewportHeight = static_cast<std::int64_t>(mScissorViewport->mHeight);
    const RendererSettings& settings = mRenderer.getSettings();
    // On a rotated view the axes change places. With a window width and viewport height of 640, x
    // 10, y 20, width 100 and height 50 become a box at 20, 10 that is 50 wide and 100 high.
    if (settings.mViewport.mRotated) {
        const auto windowWidth = static_cast<std::int64_t>(settings.mViewport.mWidth);
        mGL.Scissor(clampToInt(y), clampToInt(viewportHeight - (windowWidth - x)), clampToSize(height),
                    clampToSize(width));
    } else {
        // OpenGL counts rows from the bottom.
        mGL.Scissor(clampToInt(x), clampToInt(viewportHeight - height - y), clampToSize(width),
                    clampToSize(height));
    }
}

void GLCullState::readBack() {
    ++mRevision;
    const RenderContext* context = mRenderer.getRenderContext();
    if (context == nullptr) {
        context = mRenderer.getMainRenderContext();
    }
    // A borrowed pointer into the context's settings, or null when there is neither a current nor
    // a main context.
    mScissorViewport = context != nullptr ? &context->getSettings().mViewport : nullptr;
    mCurrent.mCullEnabled = isEnabled(mGL, GL_CULL_FACE);
    mCurrent.mFace = tables::faceIndex(readInt(mGL, GL_CULL_FACE_MODE, GL_BACK));
    mCurrent.mScissorEnabled = isEnabled(mGL, GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    mGL.GetIntegerv(GL_SCISSOR_BOX, box);
    const RendererSettings& settings = mRenderer.getSettings();
    if (settings.mViewport.mRotated) {
        const auto windowWidth = static_cast<std::int64_t>(settings.mViewport.mWidth);
        mCurrent.mX = clampToInt(windowWidth - box[1]);
        mCurrent.mY = box[0];
        mCurrent.mWidth = box[3];
        mCurrent.mHeight = box[2];
    } else {
        mCurrent.mX = box[0];
        mCurrent.mY = box[1];
        mCurrent.mWidth = box[2];
        mCurrent.mHeight = box[3];
    }
    mRequested = mCurrent;
}

// --- Polygon ------------------------------------------------------------------

namespace {

// Pairs a bit of the record with its OpenGL flag, so that apply and readBack walk the same table
// and cannot disagree.
struct OffsetMode {
    std::int32_t bit;
    GLenum capability;
};

// In the order they are applied.
constexpr OffsetMode kOffsetModes[] = {
    {OFFSET_FILL, GL_POLYGON_OFFSET_FILL},
    {OFFSET_LINE, GL_POLYGON_OFFSET_LINE},
    {OFFSET_POINT, GL_POLYGON_OFFSET_POINT},
};

} // namespace

GLPolygonState::GLPolygonState(GLRenderer& renderer) : mGL(renderer.gl()) {}

void GLPolygonState::apply() {
    ++mRevision;
    // Face and mode go out in one call, so a change in either sends both.
    if (mRequested.mFace != mCurrent.mFace || mRequested.mMode != mCurrent.mMode) {
        mGL.PolygonMode(tables::face(mRequested.mFace), tables::polygonMode(mRequested.mMode));
        mCurrent.mFace = mRequested.mFace;
        mCurrent.mMode = mRequested.mMode;
    }
    for (const OffsetMode& mode : kOffsetModes) {
        // A single bit cannot be passed by reference, so it goes through a local bool and is
        // folded back below. Bits outside the three modes are not taken over from the request.
        bool current = (mCurrent.mOffsetModes & mode.bit) != 0;
        applyEnable(mGL, mode.capability, (mRequested.mOffsetModes & mode.bit) != 0, current);
        mCurrent.mOffsetModes = current ? (mCurrent.mOffsetModes | mode.bit) : (mCurrent.mOffsetModes & ~mode.bit);
    }
    // After the loop these bits equal the requested ones. Factor and units are sent without a
    // comparison, which is why isSettled stays false while a mode is on.
    if ((mCurrent.mOffsetModes & (OFFSET_FILL | OFFSET_LINE | OFFSET_POINT)) != 0) {
        mGL.PolygonOffset(mRequested.mOffsetFactor, mRequested.mOffsetUnits);
        mCurrent.mOffsetFactor = mRequested.mOffsetFactor;
        mCurrent.mOffsetUnits = mRequested.mOffsetUnits;
    }
}

void GLPolygonState::readBack() {
    ++mRevision;
    mCurrent.mFace = FACE_FRONT_AND_BACK;
    // OpenGL answers with two modes, front then back; the back one is kept and recorded for both
    // faces.
    GLint modes[2] = {GL_FILL, GL_FILL};
    mGL.GetIntegerv(GL_POLYGON_MODE, modes);
    mCurrent.mMode = tables::polygonModeIndex(modes[1]);
    mCurrent.mOffsetModes = 0;
    for (const OffsetMode& mode : kOffsetModes) {
        if (isEnabled(mGL, mode.capability)) {
            mCurrent.mOffsetModes |= mode.bit;
        }
    }
    mCurrent.mOffsetFactor = readFloat(mGL, GL_POLYGON_OFFSET_FACTOR, 0.0f);
    mCurrent.mOffsetUnits = readFloat(mGL, GL_POLYGON_OFFSET_UNITS, 0.0f);
    mRequested = mCurrent;
}

} // namespace norvo::renderer::gl
