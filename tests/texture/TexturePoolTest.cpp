// The texture pool: built-in checkerboards, both resolution passes and the
// claim rule, the error-texture fallback, uploads tied to the renderer that
// made them, and the pool's own messages.

#include "TextureTestSupport.h"
#include "renderer/LogCapture.h"
#include "core/Exception.h"
#include "os/Windowing.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace norvo::texture {
namespace {

using test::PoolTest;
using test::TestRenderer;
using testing::LogCapture;

// Records the calls it gets; its answers are set per test.
class ScriptedResolver : public TextureResolver {
public:
    // Keeps a reference to the caller's vector, so several resolvers can write into one list and
    // the order between them shows. The vector must still exist whenever a resolver is asked.
    ScriptedResolver(std::vector<std::string>& calls, std::string id, bool claims, bool succeeds,
                     bool fills = true)
        : mCalls(calls), mId(std::move(id)), mClaims(claims), mSucceeds(succeeds), mFills(fills) {}

    // Logs the question before answering it: id "0" asked about "stone" leaves "0.can(stone)"
    // whatever the answer is.
    bool canResolve(const char* name) override {
        mCalls.push_back(mId + ".can(" + name + ")");
        return mClaims;
    }
    // Logs first, so a call that goes on to throw is recorded too. The return value is mSucceeds
    // alone: with mFills false the resolver reports success while the texture is left as it came
    // in.
    bool resolveTexture(const char* name, Texture& texture) override {
        mCalls.push_back(mId + ".resolve(" + name + ")");
        if (mThrows) {
            throw ::core::IllegalStateException("resolver %s broke", mId.c_str());
        }
        if (mSucceeds && mFills) {
            // The extents have to be set first, because createDefaultSurface() throws on a texture
            // without them.
            texture.setExtents(2, 2);
            texture.createDefaultSurface();
        }
        return mSucceeds;
    }

    std::vector<std::string>& mCalls;
    std::string mId;
    bool mClaims;
    bool mSucceeds;
    bool mFills;
    bool mThrows = false;
};

// Builds the 16x16 RGB image the built-ins are compared with, row by row from y = 0, as 16 * 16 *
// 3 = 768 bytes. Blue is 0 in both colours, so the parameters carry just red and green.
std::vector<std::uint8_t> checkerboard(std::uint8_t oddRed, std::uint8_t oddGreen, std::uint8_t evenRed,
                                       std::uint8_t evenGreen) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Cells are four pixels wide and high, and the parity of the cell sum picks the
            // colour. (4, 0) gives 1 + 0, odd; (4, 4) gives 1 + 1, even; (15, 15) gives 3 + 3,
            // even.
            const bool odd = (x / 4 + y / 4) % 2 == 1;
            bytes.push_back(odd ? oddRed : evenRed);
            bytes.push_back(odd ? oddGreen : evenGreen);
            bytes.push_back(0);
        }
    }
    return bytes;
}

// Copies the bytes out of the first bitmap. The texture must have a surface whose host data has
// not been released, since neither pointer is checked here.
std::vector<std::uint8_t> pixelsOf(const Texture* texture) {
    const BitMap* bitmap = texture->getFirstBitMap();
    return std::vector<std::uint8_t>(bitmap->getData(), bitmap->getData() + bitmap->getDataSize());
}

TEST_F(PoolTest, BuiltInsAreCheckerboardsRegisteredUnderTheirNames) {
    TexturePool& pool = *TexturePool::getInstance();
    struct Case {
        const char* name;
        Texture* builtIn;
        std::uint8_t bright[3];
        std::uint8_t dark[3];
    } cases[] = {
        {"norvo.default.texture", pool.getDefaultTexture(), {0, 255, 0}, {0, 80, 0}},
        {"norvo.error.texture", pool.getErrorTexture(), {255, 0, 0}, {80, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::core::SmartPtr<Texture> texture = pool.get(c.name);
        // The pool has to hand out the very object behind its getter, not an equal copy. This is
        // an ASSERT because the lines below dereference the pointer.
        ASSERT_EQ(texture.get(), c.builtIn);
        EXPECT_EQ(texture->getName(), c.name);
        EXPECT_TRUE(texture->getKeepHostData());
        EXPECT_EQ(texture->getWidth(), 16);
        EXPECT_EQ(texture->getHeight(), 16);
        EXPECT_EQ(texture->getFormat(), BF_RGB);
        EXPECT_TRUE(texture->getMipMap());
        EXPECT_EQ(texture->getMode(), Texture::kMode2D);
        EXPECT_EQ(texture->getWrapping().mFlags, 21);
        EXPECT_EQ(texture->getMaxAnisotropy(), 1.0f);
        // Both asserts guard what follows: pixelsOf() needs a bitmap, and the at() lambda indexes
        // up to byte 767.
        ASSERT_EQ(texture->getSurfaces().size(), 1u);
        ASSERT_EQ(texture->getFirstBitMap()->getDataSize(), 768u);
        // No renderer: no renderer data.
        EXPECT_EQ(texture->getTextureData(), nullptr);

        const std::vector<std::uint8_t> pixels = pixelsOf(texture.get());
        const auto at = [&](int x, int y) {
            // Three bytes per pixel and 16 pixels per row: (4, 0) starts at byte 12, and (15, 15)
            // at 3 * 255 = 765, the last pixel.
            const std::size_t i = 3u * (16u * static_cast<unsigned>(y) + static_cast<unsigned>(x));
            return std::vector<std::uint8_t>{pixels[i], pixels[i + 1], pixels[i + 2]};
        };
        const std::vector<std::uint8_t> bright(c.bright, c.bright + 3);
        const std::vector<std::uint8_t> dark(c.dark, c.dark + 3);
        // These six pixels are checked against literal colours, so a mistake in the checkerboard()
        // helper cannot hide one in the texture. They sit at both ends of the image and on either
        // side of cell borders.
        EXPECT_EQ(at(0, 0), bright);
        EXPECT_EQ(at(4, 4), bright);
        EXPECT_EQ(at(15, 15), bright);
        EXPECT_EQ(at(4, 0), dark);
        EXPECT_EQ(at(3, 4), dark);
        EXPECT_EQ(at(0, 15), dark);
        // The dark colour goes in first because checkerboard() takes the odd cells first, and the
        // cell at the origin is even and bright.
        EXPECT_EQ(pixels, checkerboard(c.dark[0], c.dark[1], c.bright[0], c.bright[1]));
    }
}

// Follows a failed resolution from end to end. The first warning comes from resolveTexture(),
// which gives it when called directly as well; the second is added on the way through
// getOrInsert(). The caller still gets a usable texture that carries the requested name.
TEST_F(PoolTest, AnUnknownNameWithoutResolversFallsBackAndWarnsTwice) {
    TexturePool& pool = *TexturePool::getInstance();
    LogCapture log;
    ::core::SmartPtr<Texture> wood = pool.getOrInsert("wood");
    ASSERT_TRUE(wood);
    EXPECT_EQ(wood->getName(), "wood");
    EXPECT_EQ(wood->getWidth(), 0);
    EXPECT_EQ(wood->getTextureData(), nullptr);  // the error texture has none yet
    EXPECT_FALSE(TexturePool::isResolved(wood.get()));
    // The unresolved texture is registered all the same, so a later lookup of the name finds this
    // object.
    EXPECT_EQ(pool.get("wood").get(), wood.get());
    EXPECT_EQ(log.at(logging::LEVEL_INFO), (std::vector<std::string>{"Resolving texture 'wood'"}));
    EXPECT_EQ(log.at(logging::LEVEL_WARNING), (std::vector<std::string>{"Could not resolve over texture: wood",
                                                                        "Unable to resolve texture 'wood'"}));
}

TEST_F(PoolTest, AnEmptyNameConsultsNoResolver) {
    TexturePool& pool = *TexturePool::getInstance();
    std::vector<std::string> calls;
    // This resolver would claim and succeed if it were asked, so an empty call list can only mean
    // that the empty name never reached it.
    pool.addResolver(new ScriptedResolver(calls, "a", true, true));
    LogCapture log;
    ::core::SmartPtr<Texture> texture = pool.resolve("");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getName(), "");
    EXPECT_TRUE(calls.empty());
    // One line in total, at info level: the empty name ends in a texture without the two warnings
    // an unknown name gives.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, logging::LEVEL_INFO);
    EXPECT_EQ(log.lines()[0].message, "Resolving invalid texture name (lenght=0)");
}

// In the first pass each enabled resolver is asked with canResolve() and, if it claims the name,
// is tried at once, before the next one is asked. The second pass calls resolveTexture() without
// asking again, and takes place only if nobody claimed. Either pass ends at the first success.
TEST_F(PoolTest, ResolutionPassesFollowTheClaimRule) {
    struct Resolver {
        bool claims;
        bool succeeds;
        bool enabled;
    };
    struct Case {
        const char* what;
        std::vector<Resolver> resolvers;
        bool resolved;
        // The complete expected log, in order. In the third case resolver 0 claims and fails, and
        // resolver 1 declines although it would succeed: the claim bars the second pass, so
        // "1.resolve(stone)" is missing and the result is false.
        std::vector<std::string> calls;
    } cases[] = {
        {"a claiming resolver that succeeds ends the first pass",
         {{true, true, true}, {true, true, true}},
         true,
         {"0.can(stone)", "0.resolve(stone)"}},
        {"claiming resolvers are tried in turn until one succeeds",
         {{true, false, true}, {false, true, true}, {true, true, true}},
         true,
         {"0.can(stone)", "0.resolve(stone)", "1.can(stone)", "2.can(stone)", "2.resolve(stone)"}},
        {"a claim that fails stops the second pass",
         {{true, false, true}, {false, true, true}},
         false,
         {"0.can(stone)", "0.resolve(stone)", "1.can(stone)"}},
        {"without a claim every enabled resolver is asked in turn",
         {{false, false, true}, {false, true, true}, {false, true, true}},
         true,
         {"0.can(stone)", "1.can(stone)", "2.can(stone)", "0.resolve(stone)", "1.resolve(stone)"}},
        {"a disabled resolver is asked in neither pass",
         {{true, true, false}, {false, true, false}, {false, true, true}},
         true,
         {"2.can(stone)", "2.resolve(stone)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the pool is used again: the resolvers of the previous case still refer
        // to that case's call list, which ended with its loop turn.
        resetPool();
        TexturePool& pool = *TexturePool::getInstance();
        std::vector<std::string> calls;
        for (std::size_t i = 0; i < c.resolvers.size(); ++i) {
            // The position in the pool becomes the id, so "2.can(stone)" is the question put to
            // the third resolver.
            auto* resolver =
                new ScriptedResolver(calls, std::to_string(i), c.resolvers[i].claims, c.resolvers[i].succeeds);
            resolver->setEnabled(c.resolvers[i].enabled);
            pool.addResolver(resolver);
        }
        ::core::SmartPtr<Texture> texture(new Texture("stone"));
        // Called on a texture that is not in the pool, so the passes are tested without
        // registration. The returned flag and isResolved() have to agree.
        EXPECT_EQ(pool.resolveTexture("stone", *texture), c.resolved);
        EXPECT_EQ(TexturePool::isResolved(texture.get()), c.resolved);
        EXPECT_EQ(calls, c.calls);
    }
}

// The resolver says yes but leaves neither a surface nor renderer data. The pool judges by what
// the texture holds afterwards, so a true from a resolver is not enough.
TEST_F(PoolTest, SuccessWithoutPixelsOrOwnDataIsAFailure) {
    TexturePool& pool = *TexturePool::getInstance();
    std::vector<std::string> calls;
    pool.addResolver(new ScriptedResolver(calls, "0", true, true, /*fills=*/false));
    ::core::SmartPtr<Texture> texture(new Texture("glass"));
    LogCapture log;
    EXPECT_FALSE(pool.resolveTexture("glass", *texture));
    EXPECT_TRUE(log.contains(logging::LEVEL_WARNING, "Could not resolve over texture: glass"));
}

// The exception does not reach the caller: it is logged as an error and the result is null. The
// null is registered too, so contains() answers true while get() returns null, and code that uses
// the result of get() cannot rely on contains() alone.
TEST_F(PoolTest, AThrowingResolverGivesANullTextureThatIsRegistered) {
    TexturePool& pool = *TexturePool::getInstance();
    std::vector<std::string> calls;
    auto* resolver = new ScriptedResolver(calls, "0", true, true);
    resolver->mThrows = true;
    pool.addResolver(resolver);
    LogCapture log;
    ::core::SmartPtr<Texture> texture = pool.getOrInsert("lava");
    EXPECT_FALSE(texture);
    EXPECT_TRUE(pool.contains("lava"));
    EXPECT_FALSE(pool.get("lava"));
    ASSERT_EQ(log.at(logging::LEVEL_ERROR), (std::vector<std::string>{"Unable to resolve texture 'lava'"}));
    // The exception text travels with the log line, apart from the message. The id "0" fills the
    // placeholder, which gives "resolver 0 broke".
    EXPECT_NE(log.lines().back().exception.find("resolver 0 broke"), std::string::npos);
    // The lock was released on the way out: another thread can take it now
    // (its owner always could, the lock being re-entrant).
    bool taken = false;
    std::thread other([&] {
        taken = pool.getLock().try_lock();
        if (taken) {
            // Unlocked on the thread that took it, as a mutex requires; otherwise the lock would
            // stay held after that thread has ended.
            pool.getLock().unlock();
        }
    });
    // Joining before the check makes the other thread's write to the flag visible here without a
    // data race.
    other.join();
    EXPECT_TRUE(taken);
}

// Registers a texture of its own under the name, as reading a stored
// texture record of that name does.
class RegisteringResolver : public TextureResolver {
public:
    bool canResolve(const char*) override { return true; }
    bool resolveTexture(const char* name, Texture&) override {
        // Held in a member as well as in the pool, so the test can compare the object afterwards.
        mRegistered = new Texture(name);
        mRegistered->setExtents(4, 4);
        mRegistered->createDefaultSurface();
        // Calls back into the pool while the pool is still resolving this very name.
        TexturePool::getInstance()->put(name, mRegistered);
        // Reports failure on purpose: the texture passed in was not filled, and the pool has to
        // notice the registered one by itself.
        return false;
    }
    ::core::SmartPtr<Texture> mRegistered;
};

// After the resolver has run, the pool must use the entry it finds under the name and not
// overwrite it with the texture it had prepared, even though resolution returned false.
TEST_F(PoolTest, ATextureTheResolverRegisteredUnderTheNameIsTheOneReturned) {
    TexturePool& pool = *TexturePool::getInstance();
    auto* resolver = new RegisteringResolver;
    pool.addResolver(resolver);
    LogCapture log;
    ::core::SmartPtr<Texture> texture = pool.getOrInsert("slate");
    ASSERT_TRUE(resolver->mRegistered);
    EXPECT_EQ(texture.get(), resolver->mRegistered.get());
    EXPECT_EQ(pool.get("slate").get(), resolver->mRegistered.get());
    // Width 4 is what the resolver set; a texture that merely fell back has width 0.
    EXPECT_EQ(texture->getWidth(), 4);
}

// Reports success but leaves the texture with the error texture's data, as
// a resolver that fell back on its own would.
class ErrorDataResolver : public TextureResolver {
public:
    bool canResolve(const char*) override { return true; }
    bool resolveTexture(const char*, Texture& texture) override {
        // Borrows the data already made for the error texture; nothing new is uploaded for this
        // texture.
        texture.setTextureData(TexturePool::getInstance()->getErrorTextureData().get());
        return true;
    }
};

TEST_F(PoolTest, TheErrorTexturesDataIsNoSuccess) {
    // A renderer is needed for the error texture to have data at all. Without one the resolver
    // would set null, and the test would merely repeat the case of success without pixels.
    TestRenderer::install(true);
    TexturePool& pool = *TexturePool::getInstance();
    ::core::SmartPtr<renderer::TextureData> errorData = pool.getErrorTextureData();
    ASSERT_NE(errorData, nullptr);
    pool.addResolver(new ErrorDataResolver);
    ::core::SmartPtr<Texture> texture(new Texture("ash"));
    LogCapture log;
    EXPECT_FALSE(pool.resolveTexture("ash", *texture));
    // The borrowed data stays on the texture after the failure, so it can be drawn with the error
    // image while isResolved() is false.
    EXPECT_EQ(texture->getTextureData(), errorData.get());
    EXPECT_EQ(log.at(logging::LEVEL_WARNING), (std::vector<std::string>{"Could not resolve over texture: ash"}));
    EXPECT_FALSE(TexturePool::isResolved(texture.get()));
}

TEST_F(PoolTest, RemovedResolversAreNoLongerAsked) {
    TexturePool& pool = *TexturePool::getInstance();
    std::vector<std::string> calls;
    ::core::SmartPtr<TextureResolver> resolver(new ScriptedResolver(calls, "0", true, true));
    // The test keeps its own reference, so the resolver outlives its removal and the second
    // removeResolver() call gets a valid pointer. That call finds nothing and returns false.
    pool.addResolver(resolver.get());
    EXPECT_EQ(pool.getResolverCount(), 1u);
    EXPECT_TRUE(pool.removeResolver(resolver.get()));
    EXPECT_FALSE(pool.removeResolver(resolver.get()));
    ::core::SmartPtr<Texture> texture(new Texture("x"));
    pool.resolveTexture("x", *texture);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PoolTest, BuiltInsWaitForAnInitialisedRenderer) {
    // The singleton exists before the renderer's initialisation ends.
    TestRenderer* renderer = TestRenderer::install(/*initialized=*/false);
    TexturePool& pool = *TexturePool::getInstance();
    // Creating the pool made both built-ins with their pixels but uploaded neither, since the
    // renderer was not ready.
    EXPECT_EQ(renderer->mCreated, 0);
    EXPECT_EQ(pool.getErrorTexture()->getTextureData(), nullptr);

    // What the renderer does once initialised.
    renderer->markInitialized();
    pool.uploadBuiltIns(*renderer);
    EXPECT_EQ(renderer->mCreated, 2);
    ASSERT_NE(pool.getDefaultTexture()->getTextureData(), nullptr);
    EXPECT_TRUE(pool.getDefaultTexture()->getTextureData()->isOf(renderer));
    EXPECT_TRUE(pool.getErrorTexture()->getTextureData()->isOf(renderer));
    // 768 bytes x 1.33 each, both counted.
    EXPECT_EQ(pool.getErrorTexture()->getMemorySize(), 1021u);
    EXPECT_EQ(renderer->getTextureMemory(), 2042u);
    // A second call changes nothing.
    pool.uploadBuiltIns(*renderer);
    EXPECT_EQ(renderer->mCreated, 2);
}

TEST_F(PoolTest, APoolBuiltUnderAnInitialisedRendererUploadsAtOnce) {
    // Installed before the first getInstance(), because the upload happens while the pool is being
    // built.
    TestRenderer* renderer = TestRenderer::install(/*initialized=*/true);
    TexturePool& pool = *TexturePool::getInstance();
    EXPECT_EQ(renderer->mCreated, 2);
    ::core::SmartPtr<Texture> wood = pool.getOrInsert("wood");
    ASSERT_NE(wood->getTextureData(), nullptr);
    // The same pointer, not equal data: the fallback shares the error texture's upload. Having
    // renderer data is therefore no sign of success, and isResolved() says no.
    EXPECT_EQ(wood->getTextureData(), pool.getErrorTexture()->getTextureData());
    EXPECT_FALSE(TexturePool::isResolved(wood.get()));

    // A texture put under the error texture's name does not change the fallback.
    ::core::SmartPtr<Texture> impostor(new Texture("norvo.error.texture"));
    pool.put("norvo.error.texture", impostor);
    ::core::SmartPtr<Texture> stone(new Texture("stone"));
    pool.resolveTexture("stone", *stone);
    // The fallback goes to the pool's own error texture and not to whatever is registered under
    // its name, so the entry put above has no effect on it.
    EXPECT_EQ(stone->getTextureData(), pool.getErrorTexture()->getTextureData());
    EXPECT_NE(pool.getErrorTexture(), impostor.get());
}

TEST_F(PoolTest, AFailedBuiltInUploadIsLoggedAndTriedAgainOnNeed) {
    TestRenderer* renderer = TestRenderer::install(true);
    // Both settings and the log capture have to be in place before getInstance(), which creates
    // the built-ins, reads the anisotropy and tries the uploads.
    renderer->mFailUploads = true;
    renderer->mAnisotropy = 4.0f;
    LogCapture log;
    TexturePool& pool = *TexturePool::getInstance();
    EXPECT_EQ(log.at(logging::LEVEL_ERROR),
              (std::vector<std::string>{"Unable to upload built-in texture 'norvo.default.texture'",
                                        "Unable to upload built-in texture 'norvo.error.texture'"}));
    EXPECT_EQ(pool.getErrorTexture()->getTextureData(), nullptr);
    // Built-ins take the renderer's default anisotropy.
    EXPECT_EQ(pool.getErrorTexture()->getMaxAnisotropy(), 4.0f);
    EXPECT_TRUE(pool.get("norvo.error.texture"));

    renderer->mFailUploads = false;
    ::core::SmartPtr<renderer::TextureData> data = pool.getErrorTextureData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isOf(renderer));
    // Failed attempts count too: two while the pool was built and two on the retry, so one request
    // for the error data uploads the default texture as well.
    EXPECT_EQ(renderer->mCreated, 4);
}

TEST_F(PoolTest, DataOfARendererThatIsGoneIsNeverLent) {
    TestRenderer* first = TestRenderer::install(true);
    TexturePool& pool = *TexturePool::getInstance();
    ::core::SmartPtr<Texture> wood = pool.getOrInsert("wood");
    ASSERT_TRUE(wood->getTextureData()->isOf(first));
    // Copied now, because the first renderer must not be touched once it is uninstalled.
    const std::uint64_t firstSerial = first->getSerial();
    // A texture with pixels and data of the first renderer.
    ::core::SmartPtr<Texture> rock(new Texture("rock"));
    rock->setExtents(4, 4);
    rock->createDefaultSurface();
    rock->setTextureData(new test::FakeTextureData(first));
    TestRenderer::uninstall();

    // Without a renderer nothing is lent.
    EXPECT_FALSE(pool.getErrorTextureData());
    // The texture may still hold the old data, but this getter returns only what belongs to the
    // renderer in use, and there is none.
    EXPECT_EQ(wood->getCurrentTextureData(), nullptr);

    TestRenderer* second = TestRenderer::install(true);
    // Serials tell two renderers apart even if the second is allocated where the first one was; an
    // address comparison could take stale data for current.
    EXPECT_NE(second->getSerial(), firstSerial);
    ::core::SmartPtr<renderer::TextureData> errorData = pool.getErrorTextureData();
    ASSERT_TRUE(errorData);
    EXPECT_TRUE(errorData->isOf(second));

    // The borrower of the first renderer's data borrows the second's, and
    // stays unresolved.
    second->uploadTexture(*wood);
    EXPECT_EQ(wood->getTextureData(), errorData.get());
    EXPECT_FALSE(TexturePool::isResolved(wood.get()));

    // A texture with pixels and stale data is uploaded again (the second
    // renderer may well live at the first one's address).
    EXPECT_EQ(rock->getTextureData()->getRendererSerial(), firstSerial);
    // The built-ins have already been uploaded to this renderer, so the count is taken here and
    // only the increase is checked.
    const int created = second->mCreated;
    second->uploadTexture(*rock);
    EXPECT_EQ(second->mCreated, created + 1);
    EXPECT_TRUE(rock->getTextureData()->isOf(second));
}

TEST_F(PoolTest, DestructionSaysSoAndWarnsOffTheRenderLoop) {
    const std::uint32_t self = os::Windowing::instance().currentThreadId();
    struct Case {
        bool renderer;
        std::uint32_t renderThread;
        std::vector<std::string> warnings;
    } cases[] = {
        {false, 0, {}},
        {true, self, {}},
        {true, self + 1, {"Detroying TexturePool from outside RenderLoop"}},
    };
    for (const Case& c : cases) {
        // Clears the renderer of the previous case too, so the case without one really runs
        // without.
        reset();
        if (c.renderer) {
            TestRenderer::install(false, c.renderThread);
        }
        ::core::SmartPtr<Texture> kept = TexturePool::getInstance()->getDefaultTexture();
        // Opened after the pool was created, so that what is captured belongs to its destruction.
        LogCapture log;
        resetPool();
        EXPECT_EQ(log.at(logging::LEVEL_INFO), (std::vector<std::string>{"Detroying TexturePool"}));
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), c.warnings);
        // A texture someone still holds survives the pool.
        EXPECT_EQ(kept->getRefCount(), 1);
        EXPECT_EQ(kept->getName(), "norvo.default.texture");
    }
}

} // namespace
} // namespace norvo::texture
