/*
 * Stands in for the renderer so that texture and pool code can run without a graphics device. A
 * test installs a TestRenderer as the singleton, and its createTextureData then gives each texture
 * a FakeTextureData or, on request, throws as a full card would. PoolTest clears the pool and
 * renderer singletons around each test, because both outlive a single test otherwise. The
 * remaining helpers build object records byte by byte and turn streams back into comparable bytes.
 */
#pragma once
// Shared pieces of the texture tests: a renderer without a device whose
// texture data only records its maker, a pool reset around each test, and
// stream helpers.

#include "object/MemoryStream.h"
#include "object/ObjectTestSupport.h"
#include "object/Serializer.h"
#include "renderer/RenderException.h"
#include "renderer/Renderer.h"
#include "renderer/TextureData.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace norvo::test {

class FakeTextureData : public renderer::TextureData {
public:
    explicit FakeTextureData(const renderer::Renderer* owner) : TextureData(owner) {}
    // Nothing is ever uploaded, so false is the answer for every level.
    bool uploadLevel(std::int32_t /*level*/) override { return false; }
};

// Implements nothing but texture data; initialised on request.
class TestRenderer : public renderer::Renderer {
public:
    explicit TestRenderer(std::uint32_t renderThreadId = 0)
        : Renderer(renderer::RenderThreadInfo{0, renderThreadId}, renderer::RendererSettings{}) {}

    // Installs a new renderer as the singleton and returns it.
    static TestRenderer* install(bool initialized, std::uint32_t renderThreadId = 0) {
        auto* renderer = new TestRenderer(renderThreadId);
        // The flag is set before the renderer becomes reachable as the singleton, so code that
        // looks it up sees the requested state from the start.
        renderer->setInitialized(initialized);
        installInstance(renderer);
        return renderer;
    }
    static void uninstall() { deleteSingleton(); }

    // Lets a test install the renderer with false and turn the same object initialised midway.
    void markInitialized() { setInitialized(true); }

    void createTextureData(texture::Texture& texture) override {
        // Counted before the failure check, so mCreated is the number of attempts: two calls with
        // mFailUploads set leave it at 2.
        ++mCreated;
        if (mFailUploads) {
            throw renderer::RenderException("no room for '%s'", texture.getName().c_str());
        }
        texture.setTextureData(new FakeTextureData(this));
    }

    int mCreated = 0;
    bool mFailUploads = false;
    // What getMaxAnisotropy reports. setMaxAnisotropy answers true without storing its argument,
    // so a test changes this field directly.
    float mAnisotropy = 1.0f;

    void setViewport(const renderer::Viewport&) override {}
    bool setMaxAnisotropy(float) override { return true; }
    float getMaxAnisotropy() const override { return mAnisotropy; }
    bool setGamma(float, float, float) override { return true; }
    bool enableVSync() override { return false; }
    bool disableVSync() override { return false; }
    void reinitialize() override {}
    bool beginFrame() override { return true; }
    bool endFrame() override { return true; }
    bool present() override { return true; }
    void setClearColor(float, float, float, float) override {}
    void setClearDepth(float) override {}
    void setClearStencil(std::int32_t) override {}
    void clear(std::uint32_t) override {}
    void setRenderContext(renderer::RenderContext*) override {}
    renderer::RenderContext* getRenderContext() const override { return nullptr; }
    renderer::RenderContext* getMainRenderContext() const override { return nullptr; }
};

// Every test starts without a pool and without a renderer, and leaves none.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        // The pool goes first, so whatever its destruction touches still finds the renderer
        // installed.
        resetPool();
        if (renderer::Renderer::peekInstance() != nullptr) {
            TestRenderer::uninstall();
        }
    }
    static void resetPool() {
        // Deleting null does nothing, so this also works without a pool. Installing null
        // afterwards keeps the singleton from pointing at the deleted one.
        delete texture::TexturePool::peekInstance();
        texture::TexturePool::installInstance(nullptr);
    }
};

// The bit pattern of a float, for comparing it with a 32-bit word: 1.0f gives 0x3F800000.
inline std::uint32_t floatBits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// One OCNT record around a body; the 1.0.0.0 format has no SerialUID field.
inline Bytes objectRecord(const char* type, std::int32_t id, std::int32_t suid, const Bytes& body,
                          bool withSUID = true) {
    const std::string typeName = type;
    Bytes bytes;
    bytes.tag("OCNT").le32(static_cast<std::uint32_t>(id));
    if (withSUID) {
        bytes.le32(static_cast<std::uint32_t>(suid));
    }
    // The size leaves out the tag, the ids and itself: type "BitMap" with a body of 8 bytes gives
    // 4 + 6 + 8 = 18.
    bytes.le32(static_cast<std::uint32_t>(4 + typeName.size() + body.size())).str(typeName);
    return bytes.add(body);
}

// Copies size() bytes, so the result stays valid after the stream is gone and compares with ==.
inline std::vector<std::uint8_t> bytesOf(const stream::MemoryStream& stream) {
    const auto* data = static_cast<const std::uint8_t*>(stream.data());
    return std::vector<std::uint8_t>(data, data + stream.size());
}

} // namespace norvo::test
