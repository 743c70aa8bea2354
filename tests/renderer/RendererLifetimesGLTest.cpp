// Objects that outlive, replace or share each other on the machine's real
// OpenGL: shaders released while current, a reinitialised or replaced
// renderer, frame buffers made and dropped while another is bound, mesh
// bytes reallocated under the arrays, a skinned mesh rebuilt. Every case
// reads the pixels back. (The name sorts after GLRendererGLTest.cpp: suites
// run in reverse file order on Windows.)

#include "PixelSquare.h"
#include "RealRendererTest.h"
#include "TwoBoneSkin.h"
#include "LogCapture.h"
#include "geometry/AttributeValues.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "renderer/GeometryData.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/Material.h"
#include "shading/Shader.h"
#include "shading/ShaderManager.h"
#include "shading/SimpleMaterial.h"
#include "texture/PixelFormat.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::FrameBuffer;
using norvo::renderer::Material;
using norvo::renderer::RenderBuffer;
using norvo::renderer::Renderer;
using norvo::renderer::Shader;
using norvo::renderer::Transform;
using norvo::renderer::gl::GLFrameBuffer;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLTextureData;
using norvo::scene::Camera;
using norvo::scene::FX;
using norvo::scene::Mesh;
using norvo::texture::Texture;
using norvo::texture::TexturePool;
using Rgba = std::array<int, 4>;
namespace geometry = norvo::geometry;
namespace properties = norvo::scene::properties;

// The off-screen target is 64 x 64 pixels and the test square covers 32 x 32 of them around the
// middle, from pixel 16 up to 48 on both axes. So (17, 17) and (32, 32) fall on the square, while
// (5, 5) and (8, 8) are background. Changing this size moves the expected pixels written out in
// the cases.
constexpr std::uint32_t kSize = 64;
// Meshes that outlive a context keep their bytes: the new one builds its
// buffer objects from them.
constexpr std::uint32_t kKeptAndHardware = VertexAttribute::STORAGE_KEEP_HOST | VertexAttribute::STORAGE_HARDWARE;
// 0.8, 0.4 and 0.2 of the light's colour times 255 give 204, 102 and 51 in kLit below. With the
// light straight on, the cosine is 1 and takes nothing off.
const Rgba kBlack{0, 0, 0, 255};
// The sun straight on a diffuse white square.
const Rgba kLit{204, 102, 51, 255};
// The checker's cells, and the error texture's.
const Rgba kEven{250, 40, 0, 255};
// checker() passes {0, 200} and {250, 40}: the second pair shows as red and green where i + j is
// even, the first where it is odd, and blue stays 0. Cell (0, 0) at the lower left is therefore
// {250, 40, 0}.
const Rgba kOdd{0, 200, 0, 255};
const Rgba kErrorEven{255, 0, 0, 255};
const Rgba kErrorOdd{80, 0, 0, 255};

// The second argument asks for texture coordinates along with the positions. texturedSquare() sets
// none of its own, so they have to come with the data.
SmartPtr<MeshData> squareData(std::uint32_t storage) {
    return norvo::testing::squareData(storage, true);
}

// One unit is one pixel and the origin lies in the middle of the target: x = -16 falls on the left
// edge of pixel 16, and x = 0 on that of pixel 32.
Transform pixelProjection() {
    return norvo::testing::pixelProjection(kSize);
}

// Lit by a white-ish sun straight on, diffuse white, no ambient or highlight.
struct LitSquare {
    // The three are handed back together so that the bytes and the light stay alive as long as the
    // caller's square, whichever of them the mesh itself holds on to. Members are destroyed in
    // reverse order: the light first, then the mesh, then the data.
    SmartPtr<MeshData> data;
    SmartPtr<Mesh> mesh;
    SmartPtr<FX> light;
};

// Builds a square that is ready for drawMesh(). The material is a parameter because the cases
// differ in the shader behind it; it only has to be alive for the call, provided the caller keeps
// it for as long as it draws.
LitSquare litSquare(std::uint32_t storage, Material* material) {
    LitSquare square;
    square.data = squareData(storage);
    square.mesh = SmartPtr<Mesh>(new Mesh("square"));
    square.mesh->setMeshData(square.data.get());
    square.mesh->setRangeValues({0, 6, 6, 0, 0});
    square.mesh->setMaterial(material);
    auto* colours = new properties::MaterialProperty("square.material");
    for (float* colour : {colours->mAmbient, colours->mSpecular}) {
        // Only red, green and blue are zeroed; the fourth value is left as constructed. With
        // ambient and highlight gone, the sun's diffuse share alone makes up the pixel, which is
        // what lets kLit be compared exactly.
        std::fill(colour, colour + 3, 0.0f);
    }
    square.mesh->setProperty(colours);
    square.light = SmartPtr<FX>(new FX("sun", FX::KIND_DIRECTIONAL));
    Transform local;
    // The third row of the matrix holds the direction in which the light shines. (0, 0, -1) sends
    // it along -z, straight onto a square whose normal is +z.
    local.mMatrix[2][2] = -1.0f;
    square.light->setLocalTransform(local);
    const float colour[3] = {0.8f, 0.4f, 0.2f};
    std::copy(colour, colour + 3, square.light->getLightParameters().mColour);
    // The light takes over its transform before it is attached, and it is attached before the
    // mesh's updateEffects(), so that the mesh's effects include it. A square updated before
    // addTarget() would be drawn without its sun and come out black.
    square.light->update(0.0f, false);
    square.light->addTarget(*square.mesh);
    square.mesh->update(0.0f, false);
    square.mesh->updateProperties();
    square.mesh->updateEffects();
    return square;
}

// Unlit, showing the texture's texels.
SmartPtr<Mesh> texturedSquare(MeshData* data, Texture* texture) {
    // No light is attached here, so lighting is switched off below; the texels then reach the
    // frame buffer unchanged and can be compared for equality.
    SmartPtr<Mesh> mesh(new Mesh("textured"));
    mesh->setMeshData(data);
    mesh->setRangeValues({0, 6, 6, 0, 0});
    mesh->setMaterial(Material::sDefaultMaterial.get());
    auto* unlit = new properties::MaterialProperty("square.unlit");
    unlit->mLighting = false;
    mesh->setProperty(unlit);
    auto* textures = new properties::TextureProperty("square.textures");
    textures->getStage(0)->setTexture(texture);
    mesh->setProperty(textures);
    mesh->update(0.0f, false);
    mesh->updateProperties();
    mesh->updateEffects();
    return mesh;
}

// 16 x 16 texels in cells of 4, nearest, one level.
SmartPtr<Texture> checker(bool keepHostData) {
    // Nearest filtering and a single level keep neighbouring cells from mixing. keepHostData
    // decides whether the pixels survive the first upload: with true a new context can build the
    // texture again, with false it has nothing to build from.
    SmartPtr<Texture> texture = TexturePool::makeCheckerTexture("lifetimes.checker", {{0, 200}, {250, 40}});
    texture->setFiltering(0);
    texture->setMipMap(false);
    texture->setKeepHostData(keepHostData);
    return texture;
}

// The mesh must have been drawn before, since its render data is what gets rebuilt; a null pointer
// also fails the cast and ends here. The ASSERT returns from this helper only, so after a failure
// the calling test runs on.
void rebuild(Mesh& mesh) {
    auto* geometry = dynamic_cast<norvo::renderer::GeometryData*>(mesh.getRenderData());
    ASSERT_NE(geometry, nullptr);
    geometry->rebuild(mesh);
}

// A shader of the test's own, drawn with one pass; counts its switches.
class UserShader : public Shader {
public:
    // One pass makes one activation per draw, which is what the count of 1 in the first case
    // relies on. The overrides set no OpenGL state, so a mesh drawn with this shader is not
    // checked by its pixels.
    UserShader() : Shader("lifetimes.user.shader") { addPass(0); }
    void activate() override { ++mActivations; }
    void deactivate() override { ++mDeactivations; }
    void prepareDraw() override {}
    int mActivations = 0;
    int mDeactivations = 0;
};

// Holds the target and camera that the cases draw with. The renderer pointer can go stale in the
// middle of a test, so after a context change everything that belongs to the renderer is made
// again through makeTarget().
class RendererLifetimesGLTest : public norvo::testing::FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        // A skip or a fatal failure in the base class returns only from the base's SetUp().
        // Without this check the code below would go on with a renderer that may not be there. The
        // camera comes before makeTarget(), which hands it to the renderer.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        camera = SmartPtr<Camera>(new Camera("pixel.camera"));
        camera->setProjection(pixelProjection());
        camera->update(0.0f, false);
        makeTarget();
    }
    void TearDown() override {
        // TearDown() also runs after a skipped SetUp(), when there may be no renderer. The
        // singleton is asked as well, because a test that stopped between shutdown and creation
        // leaves the member pointing at a renderer that is gone.
        if (renderer != nullptr && Renderer::getInstance() != nullptr) {
            renderer->setCamera(nullptr);
        }
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        camera = nullptr;
        RealRendererTest::TearDown();
    }

    // An off-screen target of the current renderer, bound, cleared black.
    void makeTarget() {
        // Fetched afresh each time: after replaceRenderer() the singleton is another object, and
        // the old pointer must not be used again.
        renderer = static_cast<GLRenderer*>(Renderer::getInstance());
        // The old objects go before new ones are made. A plain assignment would do it the other
        // way round, creating the new object first and releasing the old one after.
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        // The temporary returned by createFrameBuffer() lives until the end of the whole
        // statement, so the buffer still has an owner when the second smart pointer takes it over.
        // Splitting this without keeping the first pointer would leave a dangling one.
        target = SmartPtr<GLFrameBuffer>(static_cast<GLFrameBuffer*>(renderer->createFrameBuffer(kSize, kSize).get()));
        color = renderer->createRenderBuffer(norvo::texture::BF_RGBA, kSize, kSize);
        depth = renderer->createRenderBuffer(norvo::texture::BF_DEPTH24, kSize, kSize);
        // Bound before the attachments and left bound, so that later draws, clears and pixel reads
        // go to this target and not to the window.
        target->bind();
        target->attach(0, color.get());
        target->attach(FrameBuffer::kDepthAttachment, depth.get());
        ASSERT_EQ(target->validate(), FrameBuffer::kComplete);
        renderer->setCamera(camera.get());
        renderer->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // Pack alignment is state of the context and starts at 4 in a new one, so it is set again
        // with each target.
        gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
        renderer->beginFrame();
        clearBlack();
    }

    // The clear colour stays in the renderer between calls, so it is set here each time. Depth
    // goes too: a square drawn again lies at the same depth as before and should meet an empty
    // buffer.
    void clearBlack() {
        renderer->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
    }

    // Reads from the frame buffer bound at the moment, with y counted from the bottom. The bytes
    // are widened to int, which makes a failed comparison print numbers and not characters.
    Rgba pixel(int x, int y) const {
        GLubyte rgba[4] = {0, 0, 0, 0};
        gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // The checker's cells where the unlit textured square shows them.
    void expectCells(const Rgba& even, const Rgba& odd, const std::string& when) {
        // A cell is 8 pixels wide and the first starts at 16, so 20 + 8 * i is its middle, away
        // from the edges. Cell (1, 2) is read at (28, 36); 1 + 2 is odd, so it must show the odd
        // colour.
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(pixel(20 + 8 * i, 20 + 8 * j), (i + j) % 2 == 0 ? even : odd)
                    << when << ": cell " << i << "," << j;
            }
        }
        EXPECT_EQ(pixel(8, 8), kBlack) << when;
    }

    // The shutdown and creation of a new renderer singleton, and a target of it.
    void replaceRenderer() {
        // The camera and the target's objects are let go while the first renderer still exists,
        // and only then is it shut down. From shutdown() until makeTarget() has fetched the new
        // singleton, the renderer member must not be used.
        renderer->setCamera(nullptr);
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        renderer->shutdown();
        GLRenderer::create({0, 1}, {});
        makeTarget();
    }

    // Here the renderer object stays and only its context changes. Unlike in replaceRenderer(),
    // the target's objects still exist when the old context goes; makeTarget() drops them
    // afterwards, so their release has to cope with a context that is no longer theirs.
    void reinitialise() {
        renderer->reinitialize();
        makeTarget();
    }

    SmartPtr<GLFrameBuffer> target;
    SmartPtr<RenderBuffer> color;
    SmartPtr<RenderBuffer> depth;
    SmartPtr<Camera> camera;
};

TEST_F(RendererLifetimesGLTest, AUserShaderReleasedWhileCurrentLeavesTheRendererAndTheNextMeshDraws) {
    {
        // Locals go in reverse order: the square, then the material, then this pointer. The
        // shader's last reference thus goes at the closing brace, while the renderer still has it
        // as current.
        SmartPtr<UserShader> shader(new UserShader);
        SmartPtr<Material> material(new norvo::renderer::SimpleMaterial(shader.get()));
        LitSquare user = litSquare(VertexAttribute::STORAGE_HARDWARE, material.get());
        renderer->drawMesh(*user.mesh);
        ASSERT_EQ(renderer->getCurrentShader(), shader.get());
        EXPECT_EQ(shader->mActivations, 1);
        // The mesh, its material and the shader go; nothing else holds it.
    }
    // The renderer must have forgotten the shader. If it kept the address, the next draw would
    // call deactivate() on a destroyed object as it switches to the default shader.
    EXPECT_EQ(renderer->getCurrentShader(), nullptr);

    LitSquare standard = litSquare(VertexAttribute::STORAGE_HARDWARE, Material::sDefaultMaterial.get());
    clearBlack();
    renderer->drawMesh(*standard.mesh);
    EXPECT_EQ(renderer->getCurrentShader(), Shader::sDefaultShader.get());
    EXPECT_EQ(pixel(32, 32), kLit);
    EXPECT_EQ(pixel(5, 5), kBlack);
    // OpenGL keeps an error until it is asked for, so one query at the end covers the calls before
    // it in this context.
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererLifetimesGLTest, AfterReinitialisationTexturesShadersAndMeshesAreOfTheNewContext) {
    SmartPtr<Texture> texture = checker(true);
    SmartPtr<MeshData> data = squareData(kKeptAndHardware);
    SmartPtr<Mesh> textured = texturedSquare(data.get(), texture.get());
    LitSquare lit = litSquare(kKeptAndHardware, Material::sDefaultMaterial.get());
    renderer->drawMesh(*textured);
    expectCells(kEven, kOdd, "before");
    // This reference keeps the old default shader alive after reinitialisation has put a new one
    // in its place; otherwise it could not be asked below whether it still has a live renderer.
    const SmartPtr<Shader> oldDefault = Shader::sDefaultShader;
    const std::uint64_t oldGeneration = renderer->getGeneration();
    ASSERT_TRUE(oldDefault->hasLiveRenderer());

    reinitialise();
    EXPECT_NE(renderer->getGeneration(), oldGeneration);
    EXPECT_FALSE(oldDefault->hasLiveRenderer());
    EXPECT_TRUE(Shader::sDefaultShader->hasLiveRenderer());
    // The pool's error texture was uploaded again by the initialisation.
    const auto* error = dynamic_cast<GLTextureData*>(TexturePool::getInstance()->getErrorTexture()->getTextureData());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isOf(renderer));
    // The renderer has the same address as before, so the name is also looked up in the context
    // itself: glIsTexture is true only for a texture that exists there.
    EXPECT_EQ(gl().IsTexture(error->getTextureObject()), GL_TRUE);

    // The texture keeps its pixels: it is rebuilt in the new context.
    renderer->drawMesh(*textured);
    // Read after the draw, because it is the draw that finds the stale upload and replaces it.
    // Asked earlier, the texture could still hand out the data of the old context.
    const auto* rebuilt = dynamic_cast<GLTextureData*>(texture->getTextureData());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->isOf(renderer));
    EXPECT_EQ(gl().IsTexture(rebuilt->getTextureObject()), GL_TRUE);
    expectCells(kEven, kOdd, "after");

    // The lit mesh's material chose the old default shader: it chooses again.
    clearBlack();
    renderer->drawMesh(*lit.mesh);
    EXPECT_EQ(pixel(32, 32), kLit);
    EXPECT_EQ(renderer->getCurrentShader(), Shader::sDefaultShader.get());
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererLifetimesGLTest, ASecondRendererDrawsWhatTheFirstDrew) {
    SmartPtr<Texture> kept = checker(true);
    SmartPtr<MeshData> data = squareData(kKeptAndHardware);
    SmartPtr<Mesh> textured = texturedSquare(data.get(), kept.get());
    LitSquare lit = litSquare(kKeptAndHardware, Material::sDefaultMaterial.get());
    SmartPtr<UserShader> shader(new UserShader);
    SmartPtr<Material> simple(new norvo::renderer::SimpleMaterial(shader.get()));
    LitSquare user = litSquare(kKeptAndHardware, simple.get());
    renderer->drawMesh(*textured);
    renderer->drawMesh(*user.mesh);
    // From here on the test holds the shader through the material only, so nothing in the test
    // itself keeps it usable for the next renderer.
    shader = nullptr;

    replaceRenderer();
    renderer->drawMesh(*textured);
    expectCells(kEven, kOdd, "second renderer");
    clearBlack();
    renderer->drawMesh(*lit.mesh);
    EXPECT_EQ(pixel(32, 32), kLit);
    // The user shader was of the first renderer: the material asks the new
    // renderer's manager for its name again.
    renderer->drawMesh(*user.mesh);
    // Asked after the draw, during which the material resolves the name again. The result must be
    // the very object the new manager gives for that name and not the first renderer's shader.
    Shader* resolved = static_cast<norvo::renderer::SimpleMaterial&>(*simple).getShader();
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved, norvo::renderer::ShaderManager::getInstance()->getShader("lifetimes.user.shader"));
    EXPECT_TRUE(resolved->hasLiveRenderer());
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererLifetimesGLTest, ATextureWhosePixelsWentWithTheFirstUploadIsUnresolvedForANewContext) {
    SmartPtr<Texture> texture = checker(false);
    SmartPtr<MeshData> data = squareData(kKeptAndHardware);
    SmartPtr<Mesh> textured = texturedSquare(data.get(), texture.get());
    renderer->drawMesh(*textured);
    expectCells(kEven, kOdd, "first context");
    // The first draw uploaded the texture and released its pixels. This is the precondition of the
    // case: with bytes left over, a new context could simply rebuild the texture.
    ASSERT_EQ(texture->getFirstBitMap()->getData(), nullptr);
    EXPECT_TRUE(TexturePool::isResolved(texture.get()));

    // The order counts: reinitialisation comes first and meets the texture's own data from the old
    // context, replacement second and meets the borrowed error data. The expected warnings, 1 and
    // then 0, depend on it.
    for (const bool replace : {false, true}) {
        // A fresh capture for each round, made before the context changes, so that the count below
        // covers this round alone.
        norvo::testing::LogCapture log;
        if (replace) {
            replaceRenderer();
        } else {
            reinitialise();
        }
        renderer->drawMesh(*textured);
        // Drawn twice so that a warning given on each draw would be counted as 2 and fail.
        renderer->drawMesh(*textured);
        EXPECT_FALSE(TexturePool::isResolved(texture.get())) << replace;
        EXPECT_TRUE(TexturePool::getInstance()->isErrorTextureData(texture->getTextureData())) << replace;
        expectCells(kErrorEven, kErrorOdd, replace ? "second renderer" : "reinitialised");
        const std::string warning =
            "Texture 'lifetimes.checker' kept no pixels for a new renderer and is drawn with the error texture";
        // Said once: the second context finds the borrowed data and lends its own.
        EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                                [&warning](const auto& line) { return line.message == warning; }),
                  replace ? 0 : 1)
            << replace;
    }
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererLifetimesGLTest, MakingOrDroppingAFrameBufferLeavesTheBoundOneBound) {
    const GLuint name = static_cast<GLuint>(target->getFrameBufferObject());
    renderer->setClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    renderer->clear(Renderer::kClearColor);
    {
        SmartPtr<FrameBuffer> other = renderer->createFrameBuffer(kSize, kSize);
        // -1 is no name of a frame buffer, so a query that writes nothing cannot pass for a match.
        // The driver's binding and the class's own record are both compared, since the two could
        // drift apart.
        GLint bound = -1;
        gl().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(name)) << "made";
        EXPECT_EQ(GLFrameBuffer::getBoundFrameBuffer(), name);
        SmartPtr<RenderBuffer> otherColor = renderer->createRenderBuffer(norvo::texture::BF_RGBA, kSize, kSize);
        // The other buffer is not bound here, so attaching to it must also leave the target's
        // binding as it was. The checks after the scope cover this together with the release.
        other->attach(0, otherColor.get());
    }
    GLint bound = -1;
    gl().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(name)) << "dropped";
    EXPECT_EQ(GLFrameBuffer::getBoundFrameBuffer(), name);
    renderer->setClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    renderer->clear(Renderer::kClearColor);
    EXPECT_EQ(pixel(10, 10), (Rgba{0, 255, 0, 255}));

    // Another target bound, made and dropped; then this one bound again.
    SmartPtr<FrameBuffer> second = renderer->createFrameBuffer(kSize, kSize);
    SmartPtr<RenderBuffer> secondColor = renderer->createRenderBuffer(norvo::texture::BF_RGBA, kSize, kSize);
    second->bind();
    second->attach(0, secondColor.get());
    // Assigning null to the returned temporary drops its only reference at once: a buffer is made
    // and released in one statement while the second one is bound.
    renderer->createFrameBuffer(kSize, kSize) = nullptr;
    // The target was bound earlier, but the second buffer has been bound since, so this call has
    // to reach OpenGL. The blue clear and the read after it would otherwise go to the second
    // buffer.
    target->bind();
    renderer->setClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    renderer->clear(Renderer::kClearColor);
    EXPECT_EQ(pixel(10, 10), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererLifetimesGLTest, ArraysFromReallocatedHostBytesAreNeverLeftWithOpenGL) {
    // Without hardware storage the arrays are read from the program's own memory, and OpenGL holds
    // a plain address into it. That is what makes moving the bytes dangerous.
    LitSquare host = litSquare(VertexAttribute::STORAGE_KEEP_HOST, Material::sDefaultMaterial.get());
    VertexAttribute& positions = host.data->getAttribute(geometry::POSITION);
    renderer->drawMesh(*host.mesh);
    ASSERT_EQ(pixel(32, 32), kLit);
    GLvoid* given = nullptr;
    gl().GetPointerv(GL_VERTEX_ARRAY_POINTER, &given);
    // Shows that OpenGL really has the address of the host bytes; with a buffer object the pointer
    // would be an offset, and the rest of the case would prove nothing.
    ASSERT_EQ(given, static_cast<const void*>(positions.getHostData()));

    // The longer attribute gets new storage, and the address OpenGL was given is no longer valid.
    // The mesh is deliberately not rebuilt yet, so the next draw meets the stale state.
    positions.setLength(4000);
    clearBlack();
    renderer->drawMesh(*host.mesh);
    // Nothing is drawn from the freed bytes: the array is off.
    EXPECT_EQ(gl().IsEnabled(GL_VERTEX_ARRAY), GL_FALSE);
    EXPECT_EQ(pixel(32, 32), kBlack);

    // A rebuild draws from the new bytes.
    rebuild(*host.mesh);
    renderer->drawMesh(*host.mesh);
    gl().GetPointerv(GL_VERTEX_ARRAY_POINTER, &given);
    // The host address is asked for again because it has changed. The lit pixel below also shows
    // that the square's positions came through the change of length.
    EXPECT_EQ(given, static_cast<const void*>(positions.getHostData()));
    EXPECT_EQ(gl().IsEnabled(GL_VERTEX_ARRAY), GL_TRUE);
    EXPECT_EQ(pixel(32, 32), kLit);
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererLifetimesGLTest, ARebuiltSkinnedMeshDrawsAsBefore) {
    // Kept bytes: the rebuild repacks every buffer object, the indices' too.
    LitSquare square = litSquare(kKeptAndHardware, Material::sDefaultMaterial.get());
    norvo::testing::TwoBoneSkin bones;
    // The bone is moved before the skin has been used in a draw, so its palette needs no marking
    // as dirty here.
    bones.top->setLocalTransform(norvo::scene::makeTranslation(8.0f, 0.0f, 0.0f));
    bones.top->update(0.0f, false);
    square.mesh->setSkin(bones.skin.get());

    // The top edge leans 8 to the right.
    const auto expectLeaning = [this](const char* when) {
        EXPECT_EQ(pixel(20, 45), kBlack) << when;
        EXPECT_EQ(pixel(52, 45), kLit) << when;
        EXPECT_EQ(pixel(17, 17), kLit) << when;
        EXPECT_EQ(pixel(50, 17), kBlack) << when;
    };
    renderer->drawMesh(*square.mesh);
    expectLeaning("first draw");
    // The second round rebuilds from buffers that themselves came from a rebuild and not from the
    // first draw. Clearing in between keeps the previous picture from passing for the new one.
    for (int i = 0; i < 2; ++i) {
        rebuild(*square.mesh);
        clearBlack();
        renderer->drawMesh(*square.mesh);
        expectLeaning("after a rebuild");
    }
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
