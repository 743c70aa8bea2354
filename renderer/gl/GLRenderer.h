#pragma once
// The OpenGL renderer: opens its hidden window and main context, fills the
// extension table and RenderCaps, and draws through its dispatch table.

#include "os/GLDriver.h"
#include "os/Windowing.h"
#include "renderer/Renderer.h"
#include "renderer/Transform.h"
#include "renderer/gl/GLDispatch.h"
#include "renderer/gl/GLExtensions.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLLightSets.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLStateSet.h"
#include "renderer/gl/GLVertexArrays.h"
#include "renderer/gl/GLVertexBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace norvo::renderer {
class ShaderParameter;
class ShaderParameterMatrix4Ref;
class MaterialInfo;
} // namespace norvo::renderer

namespace norvo::renderer::gl {

class GLGeometryData;
class GLRenderContext;

class GLRenderer : public Renderer {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Creates the renderer, installs it as the singleton and initialises it.
    // On any failure the renderer's window, class and display mode are
    // released with the singleton and the exception rethrown; a renderer
    // installed before stays when construction itself fails.
    static void create(const RenderThreadInfo& threadInfo, const RendererSettings& settings);
    // The same on the given operating-system layer.
    static void create(const RenderThreadInfo& threadInfo, const RendererSettings& settings,
                       os::Windowing& windowing, os::GLDriver& driver);

    // Leaves window, contexts and display mode as they are: shutdown releases those.
    ~GLRenderer() override;

    void setViewport(const Viewport& viewport) override;
    void shutdown() override;
    bool setMaxAnisotropy(float anisotropy) override;
    float getMaxAnisotropy() const override { return mDefaultAnisotropy; }
    bool setGamma(float red, float green, float blue) override;
    bool enableVSync() override;
    bool disableVSync() override;
    void reinitialize() override;
    bool beginFrame() override;
    bool endFrame() override;
    bool present() override;
    void setClearColor(float red, float green, float blue, float alpha) override;
    void setClearDepth(float depth) override;
    void setClearStencil(std::int32_t stencil) override;
    void clear(std::uint32_t bits) override;
    PixelImage readPixels() override;
    void setRenderContext(RenderContext* context) override;
    RenderContext* getRenderContext() const override { return mCurrentContext; }
    RenderContext* getMainRenderContext() const override;
    void drawLine(const Point3& from, const Point3& to) override;
    void drawTriangle(const Point3& a, const Point3& b, const Point3& c) override;
    void drawQuad(const Point3& a, const Point3& b, const Point3& c, const Point3& d) override;
    void drawSphere(float x, float y, float z, float radius) override;
    void drawAxes() override;
    // Loads the camera's view and projection (null: the default camera) and
    // publishes its matrices to the shaders.
    void setCamera(scene::Camera* camera) override;
    // Through the material's passes; the vertex arrays are set up on the
    // first pass only when the vertex buffer differs from the one set up
    // last or the arrays are marked dirty. A mesh whose vertex buffer has
    // no index data is not drawn (a warning when its geometry is made).
    // In a draw batch, a mesh whose material runs one pass without lighting
    // repeats, with the same shader, the same property objects and the same
    // lights as the mesh drawn just before, takes the short path: its pass
    // would request exactly what is in force, so nothing is run or applied.
    void drawMesh(scene::Mesh& mesh) override;
    void beginDrawBatch() override;
    void endDrawBatch() override;
    void prefetchMesh(const scene::Mesh& mesh, int stage) const override;
    // How many meshes took the short path since the renderer was made.
    std::uint64_t getShortPathDraws() const { return mShortPathDraws; }
    // The next mesh runs its passes in full (a new frame, camera or context).
    void forgetRepeatablePass() { mRepeatable.mValid = false; }
    // Whatever changed OpenGL's array or buffer bindings behind drawMesh's
    // back calls this: the next mesh sets its arrays up again.
    void markArraysDirty() {
        mArraysDirty = true;
        mCoordinateArrays.mKnown = false;
    }
    bool areArraysDirty() const { return mArraysDirty; }
    // Whatever changed the texture-coordinate arrays behind drawMesh's back
    // calls this (markArraysDirty includes it).
    void forgetCoordinateArrays() { mCoordinateArrays.mKnown = false; }
    // The vertex buffer whose arrays are set up (null for none).
    const GLVertexBuffer* getBoundGeometry() const { return mBoundGeometry.get(); }
    ::core::SmartPtr<RenderBuffer> createRenderBuffer(std::int32_t format, std::uint32_t width,
                                                      std::uint32_t height) override;
    ::core::SmartPtr<FrameBuffer> createFrameBuffer(std::uint32_t width, std::uint32_t height) override;
    FrameBuffer* getDefaultFrameBuffer() const override { return mDefaultFrameBuffer.get(); }
    // A bound frame buffer's area becomes the viewport and the target
    // viewport. An off-screen one counts its rows from its own bottom, not
    // from the window's.
    void setFrameBufferViewport(const Viewport& viewport, bool offscreen);

    // One 4 x 4 matrix as OpenGL loads it.
    using Matrix4 = std::array<float, 16>;

    // The matrices of the current camera and of the mesh being drawn.
    struct TransformRecords {
        Transform mView;           // world to camera
        Transform mViewProjection; // view x projection
        Transform mProjection;     // as OpenGL holds it, rotation included
        Transform mModelView;      // of the mesh being drawn, read back from OpenGL
        Transform mModelViewProjection;
    };
    const TransformRecords& getTransforms() const { return mTransforms; }

    // The mirror of OpenGL's fixed-function state; null before
    // initialisation and after shutdown.
    GLStateSet* getStateSet() const override { return mStateSet.get(); }
    // OpenGL's fixed-function lights; null before initialisation and after
    // shutdown.
    GLLightingManager* getLightingManager() const override { return mLightingManager.get(); }
    // The camera's view matrix, as OpenGL loads it: lights are given in world
    // space through it alone.
    const Matrix4& getViewMatrix() const { return mViewMatrix; }
    void setViewMatrix(const Matrix4& view) { mViewMatrix = view; }
    // Skinning matrices, one per bone matrix the vertex stage can take.
    const std::vector<Matrix4>& getMatrixPalette() const { return mMatrixPalette; }
    // Adds to this frame's texture switches.
    void countTextureSwitches(std::uint32_t switches) { mFrameStatistics.mTextureSwitches += switches; }
    // Adds one vertex-array set-up to this frame's statistics.
    void countArraySetup() { ++mFrameStatistics.mArraySetups; }

    // A GLTextureData made from the texture becomes its renderer data.
    void createTextureData(texture::Texture& texture) override;
    // A GLGeometryData made from the mesh becomes its render data.
    void createGeometryData(scene::Mesh& mesh) override;
    // What GLTextureData gives back when it deletes its texture object.
    void setTextureMemory(std::uint32_t bytes) { mTextureMemory = bytes; }

    const GLDispatch& gl() const { return mGL; }
    os::GLDriver& getDriver() const { return mDriver; }
    const GLExtensions& getExtensions() const { return mExtensions; }
    os::WindowHandle getWindow() const { return mWindow; }
    const char* getWindowClassName() const { return mWindowClassName; }

protected:
    GLRenderer(const RenderThreadInfo& threadInfo, const RendererSettings& settings, os::Windowing& windowing,
               os::GLDriver& driver);

    void initialize();
    void setupDevice();
    void buildCaps(std::int32_t lightCount);
    // Sizes the per-light and bone-matrix shader parameters and the palette.
    void createShaderParameters();
    // The default and error shaders and materials, their static references
    // and the current shader; released again at teardown.
    void createBuiltInShading();
    void releaseBuiltInShading();
    // Shutdown without the release of the singleton.
    void releaseDevice();
    // Releases what a failed initialize() left behind, logging what fails.
    void undoFailedInitialization();
    void createWindow();
    void destroyWindow();
    // The ranges of a geometry, with each skin partition's bones loaded.
    void drawRanges(const GLGeometryData& geometry, const GLVertexAttribute& indices);

private:
    os::Windowing& mWindowing;
    os::GLDriver& mDriver;
    GLDispatch mGL;

    os::WindowHandle mWindow = nullptr;
    GLRenderContext* mMainContext = nullptr;
    RenderContext* mCurrentContext = nullptr;
    GLExtensions mExtensions;
    float mClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mClearDepth = 0.0f;
    std::int32_t mClearStencil = 0;
    float mDefaultAnisotropy = 1.0f;
    std::vector<Matrix4> mMatrixPalette;
    std::unique_ptr<GLStateSet> mStateSet;
    std::unique_ptr<GLLightingManager> mLightingManager;
    Matrix4 mViewMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    TransformRecords mTransforms;
    // What reference parameters point at: copies, so that no parameter is
    // left pointing into a camera or a mesh that goes before the renderer.
    struct PublishedTransforms {
        Transform mCameraWorld;
        Transform mCameraProjection;
        Transform mCameraViewProjection;
        Transform mWorld;
    };
    PublishedTransforms mPublished;
    ::core::SmartPtr<GLVertexBuffer> mBoundGeometry;
    std::uint32_t mBoundGeometryVersion = 0;
    bool mArraysDirty = true;
    // The texture-coordinate arrays drawing set up last.
    CoordinateArrays mCoordinateArrays;
    // The typed entries of the matrices drawMesh publishes, looked up again
    // only when the table holds another entry.
    struct PublishedEntry {
        ShaderParameter* mEntry = nullptr;
        ShaderParameterMatrix4Ref* mMatrix = nullptr;
    };
    PublishedEntry mPublishedEntries[3];
    // What the last mesh's single pass was run with (valid only in a draw
    // batch, after a pass that ran once and left no more).
    struct RepeatablePass {
        static constexpr std::size_t kLights = 8;
        bool mValid = false;
        const Material* mMaterial = nullptr;
        const Shader* mShader = nullptr;
        const void* mProperties[6] = {};
        // The light list's revision (equal ones name the same lights) and
        // its set of lights in mLightSets.
        std::uint64_t mLightsRevision = 0;
        std::uint32_t mLightSet = 0;
    };
    GLLightSets mLightSets;
    RepeatablePass mRepeatable;
    std::uint64_t mShortPathDraws = 0;
    // Fills what the mesh's pass would run with; false when it cannot be
    // told (no shader, a listener, too many lights).
    bool describePass(scene::Mesh& mesh, GLGeometryData& geometry, Material& material, MaterialInfo& info,
                      RepeatablePass& pass);
    static bool samePass(const RepeatablePass& a, const RepeatablePass& b);
    // Sets the mesh's arrays up when they are not the ones in place.
    void setUpArraysFor(GLVertexBuffer* vertexBuffer);
    void publishMeshMatrix(PublishedEntry& cache, std::int32_t meaning, const Transform& transform);
    // Mirror of GL_NORMALIZE.
    bool mNormalize = false;
    ::core::SmartPtr<GLFrameBuffer> mDefaultFrameBuffer;
    // The standard and error materials this renderer made (not owned: the
    // static references hold them), so teardown drops only its own.
    std::array<const Material*, 2> mBuiltInMaterials = {nullptr, nullptr};
    const char* mWindowClassName;
    // Set once the display mode was switched for fullscreen, so only a changed
    // mode is restored.
    bool mDisplayModeChanged = false;
};

} // namespace norvo::renderer::gl
