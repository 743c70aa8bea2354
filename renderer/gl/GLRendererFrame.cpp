/*
 * Runs the per-frame side of the OpenGL renderer: frame start and present, the viewport, clear
 * values, clearing and context switches. Viewports come in with a top-left origin and are kept in
 * mViewport as OpenGL takes them, which is also the rectangle readPixels reads. Clearing goes
 * through the state set, so its record of the OpenGL state stays in step. Switching context makes
 * the new one current first and then sends it its viewport.
 */
#include "renderer/gl/GLRenderer.h"

#include "renderer/ShaderParameter.h"

#include "renderer/gl/GLRenderContext.h"
#include "renderer/gl/GLStateSet.h"

namespace norvo::renderer::gl {

void GLRenderer::setViewport(const Viewport& viewport) {
    if (mSettings.mViewport.mRotated) {
        mViewport = Viewport{viewport.mY,
                             viewport.mX,
                             viewport.mHeight,
                             viewport.mWidth,
                             static_cast<float>(viewport.mHeight) / static_cast<float>(viewport.mWidth),
                             false};
    } else {
        // OpenGL counts rows from the bottom of the window.
        const auto windowHeight = static_cast<std::int64_t>(mSettings.mViewport.mHeight);
        // In a window 600 high, a viewport at y 10 with height 100 starts at row 490. The 64-bit
        // subtraction stays signed, so a viewport 700 high at y 0 gives -100 instead of wrapping.
        const auto y = static_cast<std::int32_t>(windowHeight - viewport.mHeight - viewport.mY);
        mViewport = Viewport{viewport.mX, y, viewport.mWidth, viewport.mHeight, viewport.mAspect, false};
    }
    mGL.Viewport(mViewport.mX, mViewport.mY, static_cast<GLsizei>(mViewport.mWidth),
                 static_cast<GLsizei>(mViewport.mHeight));
}

// Returns false when the request was cut to the device limit: with a limit of 16, asking for 32
// stores 16.
bool GLRenderer::setMaxAnisotropy(float anisotropy) {
    if (anisotropy > mCaps.mMaxAnisotropy) {
        mDefaultAnisotropy = mCaps.mMaxAnisotropy;
        return false;
    }
    mDefaultAnisotropy = anisotropy;
    return true;
}

bool GLRenderer::beginFrame() {
    forgetRepeatablePass();
    mFrameStatistics = FrameStatistics{};
    ++mFrameNumber;
    // The timer is read, not advanced: whoever runs the frame loop ticks it.
    if (auto* frameTime = GlobalParameters::instance().getAs<ShaderParameterFloat>(PM_FRAME_TIME)) {
        if (float* value = frameTime->element(0)) {
            *value = mFrameTimer->getCurrentSeconds();
        }
        // Marked on each frame, since writing through the element pointer alone does not go
        // through the parameter.
        frameTime->markChanged();
    }
    return true;
}

bool GLRenderer::endFrame() {
    return true;
}

bool GLRenderer::present() {
    if (mCurrentContext != nullptr) {
        mCurrentContext->swapBuffers();
    }
    return true;
}

void GLRenderer::setClearColor(float red, float green, float blue, float alpha) {
    mClearColor[0] = red;
    mClearColor[1] = green;
    mClearColor[2] = blue;
    mClearColor[3] = alpha;
    mGL.ClearColor(red, green, blue, alpha);
}

void GLRenderer::setClearDepth(float depth) {
    mClearDepth = depth;
    mGL.ClearDepth(static_cast<GLclampd>(depth));
}

void GLRenderer::setClearStencil(std::int32_t stencil) {
    mClearStencil = stencil;
    mGL.ClearStencil(stencil);
}

void GLRenderer::clear(std::uint32_t bits) {
    // The whole buffer is cleared: no scissor, and writes to what is cleared.
    if (mStateSet != nullptr) {
        // glClear obeys the scissor box and the write masks. The changes made here to the
        // requested state are not undone afterwards, so a later draw that needs a scissor or a
        // closed mask must request it again.
        if (mStateSet->getCullState().requested().mScissorEnabled) {
            mStateSet->getCullState().requested().mScissorEnabled = false;
            mStateSet->apply(StateSet::kCull);
        }
        if ((bits & kClearDepth) != 0 && !mStateSet->getDepthState().requested().mWriteEnabled) {
            mStateSet->getDepthState().requested().mWriteEnabled = true;
            mStateSet->apply(StateSet::kDepth);
        }
        constexpr std::int32_t kAllWrites = MaterialState::kColorWrites | MaterialState::kAlphaWrites;
        if ((bits & kClearColor) != 0 && mStateSet->getMaterialState().requested().mColorMask != kAllWrites) {
            mStateSet->getMaterialState().requested().mColorMask = kAllWrites;
            mStateSet->apply(StateSet::kMaterial);
        }
    }
    GLbitfield mask = 0;
    if ((bits & kClearColor) != 0) {
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((bits & kClearDepth) != 0) {
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((bits & kClearStencil) != 0) {
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    mGL.Clear(mask);
}

void GLRenderer::setRenderContext(RenderContext* context) {
    // Done even when the context turns out to be the current one and the rest is skipped.
    forgetRepeatablePass();
    if (context == nullptr) {
        context = mMainContext;
    }
    if (context == nullptr || context == mCurrentContext) {
        return;
    }
    context->makeCurrent();
    mCurrentContext = context;
    // Array state belongs to the context.
    markArraysDirty();
    setViewport(context->getSettings().mViewport);
    // Kept as the context gave it, without the row flip that setViewport applies to mViewport.
    mTargetViewport = context->getSettings().mViewport;
}

} // namespace norvo::renderer::gl
