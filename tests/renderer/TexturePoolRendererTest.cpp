// When the texture pool's built-ins reach a renderer: after initialisation,
// never before, and again for every new renderer.

#include "FakeDevice.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;
using norvo::texture::Texture;
using norvo::texture::TexturePool;

// A fresh pool per test; pools of other tests are left to their holders.
class TexturePoolRendererTest : public ::testing::Test {
protected:
    // The device member is already built here, because member initialisers run before the
    // constructor body, so this only has to clear a pool left by an earlier test.
    TexturePoolRendererTest() { dropPool(); }
    ~TexturePoolRendererTest() override {
        // The shutdown has to come first: the renderer works on the device's windowing and driver,
        // and the device member is destroyed only after this body ends. The null check covers a
        // test that ends with no renderer installed.
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
        dropPool();
    }
    static void dropPool() {
        // Deleting a null pointer does nothing, so this also works when no pool exists. The
        // pointer is then cleared so that the next getInstance() builds a pool instead of
        // returning the deleted one.
        delete TexturePool::peekInstance();
        TexturePool::installInstance(nullptr);
    }
    GLRenderer& create() {
        GLRenderer::create({0, 1}, {}, device->windowing, device->driver);
        return static_cast<GLRenderer&>(*Renderer::getInstance());
    }
    // The old device is destroyed before the new one is built; a plain assignment would have both
    // alive for a moment. A renderer still using the old device must be shut down before this
    // call.
    void freshDevice() {
        device.reset();
        device = std::make_unique<norvo::testing::FakeDevice>();
    }
    // The null test comes first because the other two conditions dereference the data. isOf()
    // compares the renderer itself, so data of an earlier GLRenderer does not pass even though its
    // type is right.
    static bool madeBy(const Texture* texture, const Renderer& renderer) {
        return texture->getTextureData() != nullptr && texture->getTextureData()->isOf(&renderer) &&
               dynamic_cast<norvo::renderer::gl::GLTextureData*>(texture->getTextureData()) != nullptr;
    }

    std::unique_ptr<norvo::testing::FakeDevice> device = std::make_unique<norvo::testing::FakeDevice>();
};

// The memory figure follows from 16 x 16 x 3 = 768 bytes per texture; 768 x 1.33 = 1021.44 is cut
// to 1021, and the two built-ins make 2042.
TEST_F(TexturePoolRendererTest, APoolBuiltBeforeTheRendererGetsItsBuiltInsAtTheEndOfInitialisation) {
    TexturePool& pool = *TexturePool::getInstance();
    ASSERT_EQ(pool.getErrorTexture()->getTextureData(), nullptr);
    GLRenderer& renderer = create();
    EXPECT_TRUE(renderer.isInitialized());
    EXPECT_TRUE(madeBy(pool.getDefaultTexture(), renderer));
    EXPECT_TRUE(madeBy(pool.getErrorTexture(), renderer));
    // Two 16 x 16 RGB textures of 768 bytes, x 1.33 each.
    EXPECT_EQ(renderer.getTextureMemory(), 2u * 1021u);
}

TEST_F(TexturePoolRendererTest, APoolBuiltUnderAnInitialisedRendererUploadsAtOnce) {
    GLRenderer& renderer = create();
    TexturePool& pool = *TexturePool::getInstance();
    EXPECT_TRUE(madeBy(pool.getDefaultTexture(), renderer));
    EXPECT_TRUE(madeBy(pool.getErrorTexture(), renderer));
    ::core::SmartPtr<Texture> wood = pool.getOrInsert("wood");
    // The pointers are compared, not the contents: "wood" borrows the error texture's data object
    // and has no upload of its own.
    EXPECT_EQ(wood->getTextureData(), pool.getErrorTexture()->getTextureData());
}

TEST_F(TexturePoolRendererTest, ANewRendererGetsItsOwnBuiltInsAndBorrowersFollow) {
    GLRenderer& first = create();
    TexturePool& pool = *TexturePool::getInstance();
    ::core::SmartPtr<Texture> wood = pool.getOrInsert("wood");
    ASSERT_TRUE(madeBy(wood.get(), first));
    first.shutdown();
    // The pool outlives the renderer but must let go of its data at shutdown, or the second
    // renderer would find built-ins that belong to the first.
    EXPECT_FALSE(pool.getErrorTextureData());

    freshDevice();
    GLRenderer& second = create();
    EXPECT_TRUE(madeBy(pool.getDefaultTexture(), second));
    EXPECT_TRUE(madeBy(pool.getErrorTexture(), second));
    // The borrower still holds the first renderer's data until it is drawn.
    EXPECT_EQ(wood->getCurrentTextureData(), nullptr);
    // Uploading a borrower swaps its outdated data for the error data of the current renderer.
    // Borrowing does not count as resolving, so isResolved() stays false.
    second.uploadTexture(*wood);
    EXPECT_EQ(wood->getTextureData(), pool.getErrorTexture()->getTextureData());
    EXPECT_FALSE(TexturePool::isResolved(wood.get()));
}

} // namespace
