#pragma once
// The engine's rendering device. Exactly one exists at a time: a factory
// creates it and installs it as the counted singleton, and it publishes what
// the driver can do in its RenderCaps.

#include "core/Singleton.h"
#include "core/SmartPtr.h"
#include "core/TimeCounter.h"
#include "object/Object.h"
#include "renderer/PixelImage.h"
#include "renderer/RenderCaps.h"
#include "renderer/RenderThreadInfo.h"
#include "renderer/RendererSettings.h"

#include <array>
#include <cstdint>

namespace norvo::texture {
class Texture;
}

namespace norvo::scene {
class Camera;
class Mesh;
}

namespace norvo::renderer {

class FrameBuffer;
class LightingManager;
class Material;
class RenderBuffer;
class RenderContext;
class Shader;
class StateSet;

// A point of the debug primitives: x, y, z.
using Point3 = std::array<float, 3>;

// Counted by draw calls, reset by beginFrame.
struct FrameStatistics {
    std::uint32_t mDrawCalls = 0;
    std::uint32_t mTextureSwitches = 0;
    std::uint32_t mUnused = 0;
    std::uint32_t mIndicesDrawn = 0;
    std::uint32_t mArraySetups = 0;
};

class Renderer : public core::Object, public ::core::Singleton<Renderer, 1, 1, ::core::Singleton_Singlethread_Policy> {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    ~Renderer() override;

    // Clear bits.
    static constexpr std::uint32_t kClearColor = 1;
    static constexpr std::uint32_t kClearDepth = 2;
    static constexpr std::uint32_t kClearStencil = 4;

    virtual void setViewport(const Viewport& viewport) = 0;
    // Builds the texture's device-side data and attaches it, replacing any
    // previous one. This base has no device and throws RenderException.
    virtual void createTextureData(texture::Texture& texture);
    // Builds the mesh's device-side geometry and makes it the mesh's render
    // data, replacing any previous one. This base has no device and throws
    // RenderException.
    virtual void createGeometryData(scene::Mesh& mesh);
    // A render buffer of a BF_* format; a width or height of 0 takes the
    // current context's. This base has no device and throws RenderException.
    virtual ::core::SmartPtr<RenderBuffer> createRenderBuffer(std::int32_t format, std::uint32_t width,
                                                              std::uint32_t height);
    // An off-screen frame buffer; 0 takes the current context's width or
    // height. This base has no device and throws RenderException.
    virtual ::core::SmartPtr<FrameBuffer> createFrameBuffer(std::uint32_t width, std::uint32_t height);
    // The window's own buffers; null before initialisation.
    virtual FrameBuffer* getDefaultFrameBuffer() const { return nullptr; }
    // The mirror of the fixed-function state and the lights the shaders
    // write into; null before initialisation, after shutdown, and in a
    // renderer without a device.
    virtual StateSet* getStateSet() const { return nullptr; }
    virtual LightingManager* getLightingManager() const { return nullptr; }
    // Releases the device; this base part releases the singleton.
    virtual void shutdown();
    virtual bool setMaxAnisotropy(float anisotropy) = 0;
    virtual float getMaxAnisotropy() const = 0;
    virtual bool setGamma(float red, float green, float blue) = 0;
    virtual bool enableVSync() = 0;
    virtual bool disableVSync() = 0;
    virtual void reinitialize() = 0;
    virtual bool beginFrame() = 0;
    virtual bool endFrame() = 0;
    virtual bool present() = 0;
    virtual void setClearColor(float red, float green, float blue, float alpha) = 0;
    virtual void setClearDepth(float depth) = 0;
    virtual void setClearStencil(std::int32_t stencil) = 0;
    virtual void clear(std::uint32_t bits) = 0;
    // What the current viewport of the current target shows: the bound
    // off-screen frame buffer's colour, or the window's back buffer (read
    // before present; after it the back buffer's content is undefined).
    // This base has no device and throws RenderException.
    virtual PixelImage readPixels();
    // Null selects the main context.
    virtual void setRenderContext(RenderContext* context) = 0;
    virtual RenderContext* getRenderContext() const = 0;
    virtual RenderContext* getMainRenderContext() const = 0;
    // The camera the scene is viewed from (not owned): the scene's default
    // camera from construction on. This base only remembers it.
    virtual void setCamera(scene::Camera* camera) { mCamera = camera; }
    // The current camera; a camera that dies while current is forgotten
    // (see forgetCamera), so this never points at a freed camera.
    scene::Camera* getCamera() const { return mCamera; }
    // Called by every camera as it dies: each live renderer viewing through
    // it goes back to its fallback camera (the default camera for the
    // OpenGL renderer), or to none when the fallback is the one dying. The
    // matrices already loaded are the renderer's own copies and stay.
    static void forgetCamera(const scene::Camera* camera);
    // The material last applied and the shader of the material being drawn
    // (neither owned): the materials switch the shader; initialisation makes
    // the default shader current and teardown clears both.
    Material* getCurrentMaterial() const { return mCurrentMaterial; }
    void setCurrentMaterial(Material* material) { mCurrentMaterial = material; }
    // A shader leaves this place when it is destroyed (Shader's destructor):
    // the next switch must not deactivate freed memory.
    Shader* getCurrentShader() const { return mCurrentShader; }
    void setCurrentShader(Shader* shader) { mCurrentShader = shader; }

    // Drawing. This base has no device: each throws RenderException.
    // The mesh through its material's passes, with the mesh's world matrix.
    virtual void drawMesh(scene::Mesh& mesh);
    // Between these, drawMesh calls follow each other with nothing else
    // writing properties, texture stages, states or lights (a frame's draw
    // list): a renderer may carry what it worked out for one mesh over to
    // the next. Batches do not nest.
    virtual void beginDrawBatch() { mDrawingBatch = true; }
    virtual void endDrawBatch() { mDrawingBatch = false; }
    bool isDrawingBatch() const { return mDrawingBatch; }
    // Starts fetching what drawing the mesh reads, ahead of its drawMesh:
    // stage 1 a few meshes ahead, stage 2 the next one (each stage follows
    // pointers the one before brought in). Changes nothing.
    virtual void prefetchMesh(const scene::Mesh& mesh, int stage) const { (void)mesh, (void)stage; }
    // Debug primitives in the current matrices and states.
    virtual void drawLine(const Point3& from, const Point3& to);
    virtual void drawTriangle(const Point3& a, const Point3& b, const Point3& c);
    virtual void drawQuad(const Point3& a, const Point3& b, const Point3& c, const Point3& d);
    // Three wire circles around the centre, untextured and opaque.
    virtual void drawSphere(float x, float y, float z, float radius);
    // The x, y and z axes from the origin in red, green and blue.
    virtual void drawAxes();

    // Gives the texture renderer data of this renderer unless it has some
    // already: computes its memory size, calls createTextureData and counts
    // the size into the texture memory. Data made by another renderer
    // instance is replaced. (Defined with the textures, in texture/.)
    void uploadTexture(texture::Texture& texture);

    // Unique per renderer instance in this process and never reused, unlike
    // an address: renderer data records it to know its maker.
    std::uint64_t getSerial() const { return mSerial; }
    // Unique per initialisation in this process (a reinitialisation takes a
    // new one): what renderer data, shaders and frame buffers record to know
    // whether the context they name still exists. Compared, never followed.
    std::uint64_t getGeneration() const { return mGeneration; }
    // True once initialisation has finished and until shutdown: only then
    // is there a context to upload into.
    bool isInitialized() const { return mInitialized; }

    const RenderCaps& getCaps() const { return mCaps; }
    const RendererSettings& getSettings() const { return mSettings; }
    const RenderThreadInfo& getRenderThreadInfo() const { return mRenderThreadInfo; }
    const Viewport& getViewport() const { return mViewport; }
    const Viewport& getTargetViewport() const { return mTargetViewport; }
    std::uint32_t getFrameNumber() const { return mFrameNumber; }
    // Read by beginFrame for the frame-time parameter, never advanced by the
    // renderer: the frame loop calls update on it.
    norvo::core::TimeCounter& getFrameTimer() const { return *mFrameTimer; }
    const FrameStatistics& getFrameStatistics() const { return mFrameStatistics; }
    std::uint32_t getTextureMemory() const { return mTextureMemory; }

protected:
    Renderer(const RenderThreadInfo& threadInfo, const RendererSettings& settings);
    void setInitialized(bool initialized) { mInitialized = initialized; }
    // Takes a new generation: called first by every initialisation, so
    // nothing made for an earlier context counts as current.
    void beginGeneration();

    RenderThreadInfo mRenderThreadInfo;
    RendererSettings mSettings;
    std::uint32_t mFrameNumber = 0;
    RenderCaps mCaps;
    ::core::SmartPtr<norvo::core::TimeCounter> mFrameTimer;
    Viewport mViewport;
    Viewport mTargetViewport;
    std::uint32_t mTextureMemory = 0;
    FrameStatistics mFrameStatistics;
    scene::Camera* mCamera = nullptr;
    // What mCamera becomes when its camera dies.
    scene::Camera* mFallbackCamera = nullptr;
    Material* mCurrentMaterial = nullptr;
    Shader* mCurrentShader = nullptr;
    bool mDrawingBatch = false;

private:
    const std::uint64_t mSerial;
    std::uint64_t mGeneration;
    bool mInitialized = false;
};

} // namespace norvo::renderer
