#include "renderer/gl/GLRenderer.h"

#include "core/Escape.h"
#include "core/Exception.h"
#include "core/Logger.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLErrors.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderContext.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLStateSet.h"
#include "scene/Camera.h"
#include "texture/TexturePool.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace norvo::renderer::gl {

NORVO_DEFINE_TYPE(GLRenderer, "GLRenderer", &Renderer::sType)

namespace {

// Main contexts of renderers destroyed without shutdown. Their GL context,
// device context and window stay for the rest of the process; the list keeps
// them reachable instead of dropping them on the floor.
std::vector<GLRenderContext*>& abandonedContexts() {
    static auto* const sContexts = new std::vector<GLRenderContext*>();
    return *sContexts;
}

std::string textOf(const GLubyte* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

void GLRenderer::create(const RenderThreadInfo& threadInfo, const RendererSettings& settings) {
    create(threadInfo, settings, os::Windowing::instance(), os::GLDriver::instance());
}

void GLRenderer::create(const RenderThreadInfo& threadInfo, const RendererSettings& settings,
                        os::Windowing& windowing, os::GLDriver& driver) {
    // A constructor that throws has installed nothing, so a renderer installed
    // before stays where it is.
    auto* renderer = new GLRenderer(threadInfo, settings, windowing, driver);
    installInstance(renderer);
    const auto releaseFailed = [renderer] {
        // A failing window creation has already shut the renderer down and
        // released it; any other failure leaves it installed.
        if (getInstance() != nullptr) {
            renderer->undoFailedInitialization();
            deleteSingleton();
        }
    };
    try {
        // From here the singleton owns the renderer.
        renderer->initialize();
        // Steps that do not wait on the display server (OpenGL queries on a
        // software driver) succeed after it is gone, but the device is not there.
        if (windowing.displayLost()) {
            throw RenderException("The display connection was lost");
        }
    } catch (const RenderException&) {
        releaseFailed();
        throw;
    } catch (const ::core::Exception& exception) {
        releaseFailed();
        // Whatever step noticed it first, a lost display is the cause.
        if (windowing.displayLost()) {
            throw RenderException("The display connection was lost (%s)", exception.getMessage().c_str());
        }
        throw;
    } catch (...) {
        releaseFailed();
        throw;
    }
}

GLRenderer::GLRenderer(const RenderThreadInfo& threadInfo, const RendererSettings& settings,
                       os::Windowing& windowing, os::GLDriver& driver)
    : Renderer(threadInfo, settings),
      mWindowing(windowing),
      mDriver(driver),
      mExtensions(mGL, driver),
      mWindowClassName(sType.getName()) {
    // Without the system library every OpenGL call would jump to nowhere.
    if (!mDriver.loadLibrary()) {
        const std::string reason = mDriver.libraryError();
        throw RenderException("%s", reason.empty() ? "Unable to load the system OpenGL library" : reason.c_str());
    }
    if (const char* missing = mGL.load(mDriver)) {
        throw RenderException("The system OpenGL library lacks %s", missing);
    }
    // Only remembered: its matrices are loaded once there is a context.
    mCamera = &scene::Camera::getDefault();
    mFallbackCamera = mCamera;
}

GLRenderer::~GLRenderer() {
    // Deleted without shutdown (the capability probe's way): the built-in
    // shaders and materials must not outlive what they point into.
    releaseBuiltInShading();
    // Shader parameters that refer to this renderer's transforms outlive it.
    ShaderParameterReference::forgetValuesIn(this, sizeof *this);
    // The matrix palette, the default frame buffer and the bound geometry are
    // released here once they exist.
    if (mMainContext != nullptr) {
        abandonedContexts().push_back(mMainContext);
    }
}

void GLRenderer::createShaderParameters() {
    // Limits from a failed query can be negative: they count as none.
    const auto lights = static_cast<std::uint32_t>(std::max(mCaps.mMaxLights, 0));
    const auto bones = static_cast<std::uint32_t>(std::max(mCaps.mMaxVertexUniformComponents, 0) / 8);
    GlobalParameters::instance().resize(lights, bones);
    static constexpr Matrix4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mMatrixPalette.assign(bones, kIdentity);
}

RenderContext* GLRenderer::getMainRenderContext() const {
    return mMainContext;
}

void GLRenderer::initialize() {
    // Before anything is made for the new context: whatever an earlier
    // initialisation made names objects of a context that is gone.
    beginGeneration();
    setupDevice();
    createBuiltInShading();
    createShaderParameters();

    // Only now is there a context to upload into: a pool built earlier (the
    // singleton exists before initialisation) gets its built-ins uploaded
    // here; a pool built later uploads them itself.
    setInitialized(true);
    if (texture::TexturePool* pool = texture::TexturePool::peekInstance()) {
        pool->uploadBuiltIns(*this);
    }
}

void GLRenderer::setupDevice() {
    logging::Logger& log = logging::engineLog();
    log.info("Initializing OpenGL Renderer...");

    log.debug("Creating window...");
    createWindow();

    log.debug("Creating Render Context...");
    mMainContext = new GLRenderContext(mSettings, mWindow, mWindowing, mDriver, mGL);
    setRenderContext(mMainContext);

    log.debug("Fetching extensions...");
    mExtensions.fetch(mMainContext->getDC());

    mGL.GetError();
    mGL.Disable(GL_RESCALE_NORMAL);
    checkGLError(mGL, "glDisable(GL_RESCALE_NORMAL)", log);

    GLint lightCount = 0;
    mGL.GetIntegerv(GL_MAX_LIGHTS, &lightCount);
    checkGLError(mGL, "glGetIntegerv(GL_MAX_LIGHTS)", log);
    // A re-initialisation replaces the manager of the last one. A failed
    // query counts as no lights.
    mLightingManager.reset();
    mLightingManager = std::make_unique<GLLightingManager>(*this, static_cast<std::uint32_t>(std::max(lightCount, 0)),
                                                           mExtensions.getVersion() >= packVersion(1, 2));
    checkGLError(mGL, "Lighting manager", log);

    buildCaps(lightCount);

    if (!mExtensions.isSupported(kFeatureMultitexture) && mExtensions.getTextureUnits() < 2) {
        throw RenderException("GL_ARB_multitexture");
    }

    mStateSet = std::make_unique<GLStateSet>(*this, mCaps.mTextureUnits);
    mStateSet->readBackAll();

    log.debug("Setting up default frame buffer...");
    const Viewport& mainViewport = mMainContext->getSettings().mViewport;
    mDefaultFrameBuffer =
        GLFrameBuffer::createDefault(mainViewport.mWidth, mainViewport.mHeight, mainViewport.mRotated);
    mDefaultFrameBuffer->bind();

    log.debug("Setting up initial states...");
    if (mSettings.mVSync) {
        enableVSync();
    } else {
        disableVSync();
    }
    setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    setClearDepth(1.0f);
    setClearStencil(0);
    beginFrame();
    clear(kClearColor | kClearDepth);
    endFrame();

    log.debug("Setting up gamma correction...");
    setGamma(mSettings.mGamma, mSettings.mGamma, mSettings.mGamma);

    log.info("OpenGL renderer initialized.");
}

void GLRenderer::buildCaps(std::int32_t lightCount) {
    logging::Logger& log = logging::engineLog();
    const GLExtensions& ext = mExtensions;

    log.warning("Building caps: renderer");
    mCaps.mDescription = "OpenGL Renderer @" + textOf(mGL.GetString(GL_RENDERER));
    checkGLError(mGL, "glGetString(GL_RENDERER)", log);
    const GLubyte* vendor = mGL.GetString(GL_VENDOR);
    if (vendor != nullptr) {
        mCaps.mVendor = textOf(vendor);
    }
    checkGLError(mGL, "glGetString(GL_VENDOR", log);
    mCaps.mVersion = parseVersion(reinterpret_cast<const char*>(mGL.GetString(GL_VERSION)));
    checkGLError(mGL, "glGetString(GL_VERSION", log);
    mCaps.mMultisample = ext.isSupported(kFeatureMultisample);
    mCaps.mMaxSamples = ext.getMaxSamples();
    mCaps.mFramebufferMultisample = ext.isSupported(kFeatureFramebufferMultisample);
    mCaps.mDepthBoundsTest = ext.isSupported(kFeatureDepthBoundsTest);
    mCaps.mOcclusionQuery = ext.isSupported(kFeatureOcclusionQuery);
    mCaps.mHardwareDevice = true;

    log.warning("Building caps: texture");
    mCaps.mTextureUnits = ext.isSupported(kFeatureMultitexture) ? ext.getTextureUnits() : 1;
    GLint maxTextureSize = mCaps.mMaxTextureSize;
    mGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    mCaps.mMaxTextureSize = maxTextureSize;
    checkGLError(mGL, "glGetIntegerv(GL_MAX_TEXTURE_SIZE)", log);
    mCaps.mCubeMapTextures = ext.isSupported(kFeatureTextureCubeMap);
    mCaps.mDepthTextures = ext.isSupported(kFeatureDepthTexture);
    mCaps.mShadingLanguage = ext.isSupported(kFeatureShadingLanguage100);
    mCaps.mRectangleTextures = ext.isSupported(kFeatureTextureRectangle);
    mCaps.mMaxAnisotropy = ext.getMaxAnisotropy();
    mCaps.mFloatTextures = ext.isSupported(kFeatureTextureFloat);
    mCaps.mCompressedTextures = mCaps.mS3TCTextures = ext.isSupported(kFeatureTextureCompressionS3TC);
    mCaps.mOtherCompressedTextures = false;

    log.warning("Building caps: lighting");
    mCaps.mMaxLights = lightCount;

    log.warning("Building caps: shaders");
    const GLubyte* shadingLanguage = mGL.GetString(GL_SHADING_LANGUAGE_VERSION_ARB);
    if (checkGLError(mGL, "glGetString(GL_SHADING_LANGUAGE_VERSION_ARB)", log) != GL_NO_ERROR) {
        mCaps.mShadingLanguageVersion = 0;
    } else {
        mCaps.mShadingLanguageVersion = parseVersion(reinterpret_cast<const char*>(shadingLanguage));
    }
    struct Limit {
        GLenum name;
        std::int32_t RenderCaps::*field;
        const char* text;
    };
    static constexpr Limit kShaderLimits[] = {
        {GL_MAX_VERTEX_UNIFORM_COMPONENTS, &RenderCaps::mMaxVertexUniformComponents,
         "glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS,...)"},
        {GL_MAX_VERTEX_ATTRIBS, &RenderCaps::mMaxVertexAttribs, "glGetIntegerv(GL_MAX_VERTEX_ATTRIBS,...)"},
        {GL_MAX_VARYING_FLOATS, &RenderCaps::mMaxVaryingFloats, "glGetIntegerv(GL_MAX_VARYING_FLOATS,...)"},
        {GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &RenderCaps::mMaxFragmentUniformComponents,
         "glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS,...)"},
    };
    for (const Limit& limit : kShaderLimits) {
        GLint value = mCaps.*limit.field;
        mGL.GetIntegerv(limit.name, &value);
        mCaps.*limit.field = value;
        checkGLError(mGL, limit.text, log);
    }

    log.warning("RenderCaps built");
    // Driver strings are outside text.
    log.warning("%s (%s v%d.%d, Shading Language v%d.%d)", ::core::escapeControls(mCaps.mDescription).c_str(),
                ::core::escapeControls(mCaps.mVendor).c_str(), versionMajor(mCaps.mVersion), versionMinor(mCaps.mVersion), versionMajor(mCaps.mShadingLanguageVersion),
                versionMinor(mCaps.mShadingLanguageVersion));
    log.warning("OpenGL Renderer initialization completed");
}

bool GLRenderer::enableVSync() {
    const os::SwapIntervalProc swapInterval = mExtensions.entries().mWindowSystem.swapInterval;
    if (!mExtensions.isSupported(kFeatureSwapControl) || swapInterval == nullptr) {
        return false;
    }
    swapInterval(1);
    mSettings.mVSync = true;
    return true;
}

bool GLRenderer::disableVSync() {
    const os::SwapIntervalProc swapInterval = mExtensions.entries().mWindowSystem.swapInterval;
    if (!mExtensions.isSupported(kFeatureSwapControl) || swapInterval == nullptr) {
        return false;
    }
    swapInterval(0);
    mSettings.mVSync = false;
    return true;
}

bool GLRenderer::setGamma(float red, float green, float blue) {
    return mMainContext != nullptr && mMainContext->setGamma(red, green, blue);
}

void GLRenderer::shutdown() {
    releaseDevice();
    // Releases the singleton and with it, usually, this object: nothing may follow.
    Renderer::shutdown();
}

void GLRenderer::releaseDevice() {
    setInitialized(false);
    logging::Logger& log = logging::engineLog();
    log.warning("Shutting down OpenGL renderer...");
    // While the state set, the lighting manager and the context still exist.
    releaseBuiltInShading();
    // The current camera goes back to the default one, which outlives every
    // renderer; the bound geometry (with the bound-geometry counter) goes.
    mCamera = &scene::Camera::getDefault();
    mBoundGeometry = nullptr;
    mBoundGeometryVersion = 0;
    markArraysDirty();
    // A new context starts with GL_NORMALIZE off.
    mNormalize = false;
    if (mStateSet != nullptr) {
        // OpenGL lets go of the textures before the state set goes.
        mStateSet->getTextureState().releaseTextures();
        try {
            mStateSet->apply(StateSet::kTexture);
        } catch (const ::core::Exception& exception) {
            log.error(exception, "Unable to unbind the textures");
        }
        mStateSet.reset();
    }
    mLightingManager.reset();

    if (mSettings.mFullscreen && mDisplayModeChanged) {
        mWindowing.restoreDisplayMode();
        mWindowing.showCursor(true);
        mDisplayModeChanged = false;
    }
    if (mCurrentContext != nullptr && mCurrentContext != mMainContext) {
        mCurrentContext->makeNotCurrent();
    }
    mCurrentContext = nullptr;
    if (mMainContext != nullptr) {
        std::unique_ptr<GLRenderContext> context(std::exchange(mMainContext, nullptr));
        context->release();
    }
    destroyWindow();
    log.warning("OpenGL Renderer shut down completed");
}

void GLRenderer::undoFailedInitialization() {
    // A failed creation must not leave its window class registered (the next
    // creation could not register it) nor the display in a changed mode.
    logging::Logger& log = logging::engineLog();
    try {
        releaseDevice();
    } catch (const ::core::Exception& exception) {
        log.error(exception, "Unable to release the failed renderer's device");
        try {
            // The context step may have thrown before the window went.
            destroyWindow();
        } catch (const ::core::Exception& again) {
            log.error(again, "Unable to release the failed renderer's window");
        }
    }
}

void GLRenderer::reinitialize() {
    // Everything of shutdown but the release of the singleton, which would
    // destroy this object; then the initialisation again, in place.
    releaseDevice();
    initialize();
}

} // namespace norvo::renderer::gl
