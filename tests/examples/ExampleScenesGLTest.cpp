// The example scenes drawn on the machine's real OpenGL (Mesa under Xvfb,
// opengl32 under Wine) the way a viewer draws them: read after the renderer
// is up, frames updated, every mesh drawn with the scene's first camera into
// an off-screen frame buffer of 320 x 240 cleared to black. Chosen pixels
// show that each scene draws as it was built: the cube's texture upright and
// lit by its sun, the arm bent at the elbow, the block and floor under two
// lights. Each frame is also written to example-renders/ in the working
// folder for a person to look at.

#include "renderer/RealRendererTest.h"

#include "examples/scenes/ExampleScenes.h"
#include "model/Mesh.h"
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
constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 240;
const Rgba kBlack{0, 0, 0, 255};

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
            new norvo::texture::PngTextureResolver({kCommitted / examples::kTextureFolder}));
        norvo::texture::TexturePool::getInstance()->addResolver(resolver.get());
    }

    void TearDown() override {
        if (renderer != nullptr) {
            renderer->setCamera(nullptr);
        }
        scene = nullptr;
        if (resolver) {
            norvo::texture::TexturePool& pool = *norvo::texture::TexturePool::getInstance();
            pool.removeResolver(resolver.get());
            std::lock_guard<::core::CriticalSection> lock(pool.getLock());
            for (const char* name : {examples::kCheckerTexture, examples::kTileTexture,
                                     examples::kReflectionTexture, examples::kMaskTexture}) {
                pool.remove(name);
            }
        }
        target = nullptr;
        color = nullptr;
        depth = nullptr;
        RealRendererTest::TearDown();
    }

    // Reads the committed scene and draws it; returns how many meshes it drew.
    int draw(const char* fileName) {
        SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
        norvo::stream::FileStream file(kCommitted / fileName, norvo::stream::FileStream::Mode::READ);
        scene = SmartPtr<norvo::scene::Node>(norvo::core::readObjectAs<norvo::scene::Node>(*serializer, file));
        if (!scene) {
            ADD_FAILURE() << fileName << " holds no node";
            return 0;
        }
        scene->update(0.0f, false);
        scene->updateProperties();
        scene->updateEffects();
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
        // Reading a skin computes its palette before any frame has its world
        // transform; the bones have moved since, as in any frame loop.
        for (norvo::scene::Mesh* mesh : meshes) {
            if (norvo::geometry::Skin* skin = mesh->getSkin()) {
                skin->setPaletteDirty(true);
            }
        }
        renderer->setCamera(camera);
        renderer->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        renderer->beginFrame();
        renderer->clear(Renderer::kClearColor | Renderer::kClearDepth);
        for (norvo::scene::Mesh* mesh : meshes) {
            renderer->drawMesh(*mesh);
        }
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << fileName;
        save(fs::path(fileName).replace_extension(".png").string());
        return static_cast<int>(meshes.size());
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

    struct Probe {
        int x;
        int y;
        Rgba expected;
        const char* what;
    };
    void expectPixels(const std::vector<Probe>& probes) const {
        for (const Probe& probe : probes) {
            EXPECT_EQ(pixel(probe.x, probe.y), probe.expected) << probe.what << " at " << probe.x << "," << probe.y;
        }
    }

    SmartPtr<norvo::renderer::gl::GLFrameBuffer> target;
    SmartPtr<RenderBuffer> color;
    SmartPtr<RenderBuffer> depth;
    SmartPtr<norvo::texture::PngTextureResolver> resolver;
    SmartPtr<norvo::scene::Node> scene;
};

TEST_F(ExampleScenesGLTest, TheCubeShowsItsTextureUprightAndLitBySun) {
    ASSERT_EQ(draw("cube.norvo"), 1);
    expectPixels({
        {5, 5, kBlack, "background, top left"},
        {300, 200, kBlack, "background, bottom right"},
        // The image's blue top-left cell at the top left of each side face:
        // bright on the face the sun faces, dim on the one turned away.
        {87, 66, {23, 46, 115, 255}, "blue cell of the lit side"},
        {150, 95, {10, 20, 51, 255}, "blue cell of the shaded side"},
        {170, 150, {62, 60, 53, 255}, "cream cell of the shaded side"},
        {190, 70, {190, 183, 163, 255}, "cream cell of the top, lit from above"},
    });
}

TEST_F(ExampleScenesGLTest, TheArmBendsUpAtTheElbow) {
    ASSERT_EQ(draw("arm.norvo"), 1);
    expectPixels({
        {5, 5, kBlack, "background"},
        {80, 160, {138, 156, 147, 255}, "upper arm"},
        {100, 130, kBlack, "above the upper arm"},
        // The forearm rises to the upper right; where it would lie unbent
        // there is nothing.
        {240, 95, {210, 227, 218, 255}, "forearm, raised"},
        {260, 162, kBlack, "where an unbent forearm would be"},
        {300, 40, kBlack, "beyond the hand"},
    });
}

TEST_F(ExampleScenesGLTest, TheBlockAndFloorShowUnderTwoLights) {
    ASSERT_EQ(draw("lights.norvo"), 2);
    expectPixels({
        {5, 5, kBlack, "background"},
        {160, 60, kBlack, "above the block"},
        {160, 140, {223, 135, 79, 255}, "orange cell of the block's front"},
        // The lamp stands over the front left corner: the floor is brighter there.
        {40, 200, {158, 177, 168, 255}, "floor near the lamp"},
        {280, 200, {97, 112, 105, 255}, "floor on the right"},
    });
}

} // namespace
