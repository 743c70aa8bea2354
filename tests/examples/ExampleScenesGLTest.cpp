// The example scenes drawn on the machine's real OpenGL (Mesa under Xvfb,
// opengl32 under Wine) the way a viewer draws them: read after the renderer
// is up, frames updated, every mesh drawn with the scene's first camera into
// an off-screen frame buffer of 320 x 240 cleared to black. Chosen pixels
// show that each scene draws as it was built: the cube's texture upright and
// lit by its sun, the arm bent at the elbow, the block and floor under two
// lights. Each frame is also written to example-renders/ in the working
// folder for a person to look at.

#include "renderer/RealRendererTest.h"

#include "ExamplePictures.h"

#include "examples/scenes/ExampleScenes.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "model/Skin.h"
#include "object/FileStream.h"
#include "object/Serializer.h"
#include "os/Images.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "texture/PixelFormat.h"
#include "texture/PngTextureResolver.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::core::SmartPtr;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::Renderer;
using norvo::scene::Frame;
using Rgba = std::array<int, 4>;
namespace examples = norvo::examples;

const fs::path kCommitted = NORVO_EXAMPLES_DIR;
constexpr std::int32_t kWidth = norvo::testing::kExamplePictureWidth;
constexpr std::int32_t kHeight = norvo::testing::kExamplePictureHeight;

void forEachFrame(Frame& frame, const std::function<void(Frame&)>& visit) {
    visit(frame);
    if (norvo::scene::Node* node = frame.asNode()) {
        for (const auto& child : node->getChildren()) {
            forEachFrame(*child, visit);
        }
    }
}

class ExampleScenesGLTest : public norvo::testing::FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SmartPtr<FrameBuffer> buffer = renderer->createFrameBuffer(kWidth, kHeight);
        target = SmartPtr<norvo::renderer::gl::GLFrameBuffer>(
            static_cast<norvo::renderer::gl::GLFrameBuffer*>(buffer.get()));
        color = renderer->createRenderBuffer(norvo::texture::BF_RGBA, kWidth, kHeight);
        depth = renderer->createRenderBuffer(norvo::texture::BF_DEPTH24, kWidth, kHeight);
        target->bind();
        target->attach(0, color.get());
        target->attach(FrameBuffer::kDepthAttachment, depth.get());
        ASSERT_EQ(target->validate(), FrameBuffer::kComplete);
        resolver = SmartPtr<norvo::texture::PngTextureResolver>(
            new norvo::texture::PngTextureResolver({(kCommitted / examples::kTextureFolder).string()}));
        norvo::texture::TexturePool::getInstance()->addResolver(resolver.get());
    }

    void TearDown() override {
        forgetScene();
        if (resolver) {
            norvo::texture::TexturePool::getInstance()->removeResolver(resolver.get());
        }
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        RealRendererTest::TearDown();
    }

    // Drops the scene drawn last and its textures, so that the next scene
    // reads its own.
    void forgetScene() {
        if (renderer != nullptr) {
            renderer->setCamera(nullptr);
        }
        scene = nullptr;
        norvo::texture::TexturePool& pool = *norvo::texture::TexturePool::getInstance();
        std::lock_guard<::core::CriticalSection> lock(pool.getLock());
        for (const char* name : {examples::kCheckerTexture, examples::kTileTexture, examples::kReflectionTexture,
                                 examples::kMaskTexture}) {
            pool.remove(name);
        }
    }

    // Reads the committed scene and draws it; returns how many meshes issued
    // a draw call.
    int draw(const char* fileName) {
        forgetScene();
        SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
        norvo::stream::FileStream file(kCommitted / fileName, norvo::stream::FileStream::Mode::READ);
        scene = SmartPtr<norvo::scene::Node>(norvo::core::readObjectAs<norvo::scene::Node>(*serializer, file));
        if (!scene) {
            ADD_FAILURE() << fileName << " holds no node";
            return 0;
        }
        norvo::scene::Camera* camera = nullptr;
        std::vector<norvo::scene::Mesh*> meshes;
        forEachFrame(*scene, [&](Frame& frame) {
            if (auto* mesh = dynamic_cast<norvo::scene::Mesh*>(&frame)) {
                meshes.push_back(mesh);
            } else if (auto* found = dynamic_cast<norvo::scene::Camera*>(&frame); found && !camera) {
                camera = found;
            }
        });
        if (camera == nullptr) {
            ADD_FAILURE() << fileName << " has no camera";
            return 0;
        }
        // The engine's own frame: updates, skin palettes, timer, camera,
        // clear, draws.
        norvo::scene::FrameRequest request;
        request.mRoots = {scene.get()};
        request.mRunHandlers = false;
        request.mCamera = camera;
        request.mMeshes = meshes;
        request.mPresent = false;
        const norvo::scene::FrameResult frame = norvo::scene::renderFrame(*renderer, request);
        for (const auto& failure : frame.mFailures) {
            ADD_FAILURE() << fileName << ": mesh '" << failure.mMesh->getName() << "': " << failure.mMessage;
        }
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << fileName;
        save(fs::path(fileName).replace_extension(".png").string());
        // Only meshes that issued a draw call count, not those collected.
        return static_cast<int>(frame.mDrawn.size());
    }

    // For a person to look at; not compared.
    void save(const std::string& name) const {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        gl().ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const fs::path folder = fs::current_path() / "example-renders";
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        std::string error;
        // glReadPixels gives the bottom row first.
        const norvo::os::ImageRows rows{pixels.data() + static_cast<std::size_t>(kHeight - 1) * kWidth * 4, kWidth,
                                        kHeight, -static_cast<std::int64_t>(kWidth) * 4, 4};
        EXPECT_TRUE(norvo::os::Images::instance().writePng((folder / name).string(), rows, error)) << error;
    }

    // (x, y) from the image's top left, as a picture viewer shows it.
    Rgba pixel(int x, int y) const {
        GLubyte rgba[4] = {0, 0, 0, 0};
        gl().ReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    SmartPtr<norvo::renderer::gl::GLFrameBuffer> target;
    SmartPtr<RenderBuffer> color;
    SmartPtr<RenderBuffer> depth;
    SmartPtr<norvo::texture::PngTextureResolver> resolver;
    SmartPtr<norvo::scene::Node> scene;
};

// Each scene as a table entry: a failure names the scene, the pixel and
// what it shows.
TEST_F(ExampleScenesGLTest, EachSceneDrawsItsChosenPixels) {
    for (const norvo::testing::ExamplePicture& picture : norvo::testing::examplePictures()) {
        ASSERT_EQ(draw(picture.scene), picture.meshes) << picture.scene;
        for (const norvo::testing::PictureProbe& probe : picture.probes) {
            EXPECT_EQ(pixel(probe.x, probe.y), probe.rgba)
                << picture.scene << ": " << probe.what << " at " << probe.x << "," << probe.y;
        }
    }
}

} // namespace
