// The shader manager: the built-ins of the current renderer, the error-shader
// fallback with its single warning, factories and sources, and the hooks that
// renderer initialisation and teardown call.

#include "ShaderTestSupport.h"
#include "core/Exception.h"
#include "renderer/LogCapture.h"
#include "renderer/RenderException.h"
#include "shading/ReflectionMaskShader.h"
#include "shading/ShaderManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::ReflectionMaskShader;
using norvo::renderer::Renderer;
using norvo::renderer::Shader;
using norvo::renderer::ShaderFactory;
using norvo::renderer::ShaderLoader;
using norvo::renderer::ShaderManager;
using norvo::renderer::ShaderSource;
using norvo::renderer::ShaderSourceItem;
using norvo::testing::LogCapture;
using norvo::testing::TestShader;
using Strings = std::vector<std::string>;

// Tests that need a renderer call create() themselves, so the ones about a missing renderer can
// start from the empty state that they assert first.
class ShaderManagerTest : public norvo::testing::ShaderRendererTest {};

// Creates by a script: a name it knows gives a shader, "shader" throws
// ShaderException, "core" another core::Exception; each call is recorded.
class ScriptedFactory : public ShaderFactory {
public:
    // calls is held by reference and shared by the factories of a test, so it records the order
    // across them. It must stay alive as long as a factory can be asked.
    ScriptedFactory(std::string knows, Strings& calls, std::string tag)
        : mKnows(std::move(knows)), mCalls(calls), mTag(std::move(tag)) {}
    SmartPtr<Shader> create(const char* name) override {
        // Recorded before a throw or a refusal, so failed attempts show too: the factory tagged
        // "core" asked for "water" leaves "core:water".
        mCalls.push_back(mTag + ":" + name);
        if (mTag == "shader") {
            throw norvo::renderer::ShaderException("no program for %s", name);
        }
        if (mTag == "core") {
            throw ::core::Exception("broken factory");
        }
        // A factory built with "" as the name it knows refuses "water" and other non-empty names.
        // Its null sends the manager on to the next factory.
        if (name == mKnows) {
            if (!mInner.empty()) {
                // A factory may ask the manager for another shader meanwhile.
                mResolvedInner = mManager->getShader(mInner.c_str());
            }
            return SmartPtr<Shader>(new TestShader(name));
        }
        return nullptr;
    }
    // The tag "taker" accepts an item and counts 2 for it; other tags and empty items give 0.
    // scanSources adds these numbers up.
    std::uint32_t accept(const ShaderSourceItem& item) override { return item && mTag == "taker" ? 2u : 0u; }

    std::string mKnows;
    Strings& mCalls;
    std::string mTag;
    std::string mInner;
    // Must be set before create runs whenever mInner is not empty, because create then
    // dereferences it.
    ShaderManager* mManager = nullptr;
    Shader* mResolvedInner = nullptr;
};

class ListLoader : public ShaderLoader {
public:
    ListLoader(std::size_t items, bool unsupported, int& scans) : mItems(items), mUnsupported(unsupported), mScans(scans) {}
    void scan(const std::string&, const std::string&, std::vector<ShaderSourceItem>& items) override {
        ++mScans;
        for (std::size_t i = 0; i < mItems; ++i) {
            items.emplace_back(new norvo::core::Object());
        }
        // Thrown after the items are in the vector, so the manager is left with an exception and a
        // partial result at once.
        if (mUnsupported) {
            throw ::core::UnsupportedOperationException("scan");
        }
    }
    std::size_t mItems;
    bool mUnsupported;
    // A reference to a counter in the test, because the manager may delete an owned loader before
    // the count is read.
    int& mScans;
};

TEST_F(ShaderManagerTest, WithoutARendererTheManagerCannotBeBuilt) {
    ASSERT_EQ(Renderer::getInstance(), nullptr);
    EXPECT_THROW(SmartPtr<ShaderManager>(new ShaderManager()), ::core::IllegalStateException);
}

TEST_F(ShaderManagerTest, FirstUseWithoutARendererThrowsAndMakesNoManager) {
    ASSERT_EQ(Renderer::getInstance(), nullptr);
    // The manager is shared by the whole process and outlives a test, so first use can be observed
    // only if no earlier test caused it. existing() looks without making one, unlike instance().
    if (ShaderManager::existing() != nullptr) {
        GTEST_SKIP() << "an earlier test of this process made the manager";
    }
    EXPECT_THROW(ShaderManager::instance(), ::core::IllegalStateException);
    EXPECT_EQ(ShaderManager::existing(), nullptr);
}

TEST_F(ShaderManagerTest, BuiltInsResolveToTheRenderersShadersWithoutLogging) {
    create();
    // Started after create(), so that messages from starting the renderer do not count.
    LogCapture log;
    ShaderManager& manager = ShaderManager::instance();
    ASSERT_NE(Shader::sDefaultShader, nullptr);
    ASSERT_NE(Shader::sErrorShader, nullptr);
    EXPECT_EQ(manager.getShader("<default.shader>"), Shader::sDefaultShader.get());
    EXPECT_EQ(manager.getShader("<error.shader>"), Shader::sErrorShader.get());
    auto* mask = dynamic_cast<ReflectionMaskShader*>(manager.getShader("<reflection.mask.shader>"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getRenderer(), &renderer());
    EXPECT_TRUE(log.lines().empty());

    // The process's manager may predate this renderer and have been given
    // the built-ins by initialisation; one made afterwards registers them
    // itself.
    SmartPtr<ShaderManager> fresh(new ShaderManager());
    EXPECT_EQ(fresh->getShaderCount(), 3u);
    // findShader returns null for a name that is not registered, where getShader would hide the
    // gap behind the error shader. These checks therefore show that the constructor registered the
    // built-ins.
    EXPECT_EQ(fresh->findShader("<default.shader>"), Shader::sDefaultShader.get());
    EXPECT_EQ(fresh->findShader("<error.shader>"), Shader::sErrorShader.get());
    EXPECT_NE(dynamic_cast<ReflectionMaskShader*>(fresh->findShader("<reflection.mask.shader>")), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ShaderManagerTest, MissingNameWarnsOnceAndGetsTheErrorShader) {
    create();
    // A new manager has not met "glass" yet. The shared one may have, in another test, and the
    // first warning would then be missing.
    SmartPtr<ShaderManager> manager(new ShaderManager());
    LogCapture log;
    EXPECT_EQ(manager->getShader("glass"), Shader::sErrorShader.get());
    EXPECT_EQ(manager->getShader("glass"), Shader::sErrorShader.get());
    EXPECT_EQ(manager->getShader(nullptr), Shader::sErrorShader.get());
    EXPECT_EQ(manager->getShader(""), Shader::sErrorShader.get());
    // Four lookups leave two warnings: the fallback is remembered by name, and null is treated as
    // the empty name, so the lookup of "" after null is a repeat.
    EXPECT_EQ(log.at(logging::LEVEL_WARNING), (Strings{"Unable to resolve shader 'glass'. Using error shader",
                                                      "Unable to resolve shader ''. Using error shader"}));
    EXPECT_TRUE(log.at(logging::LEVEL_ERROR).empty());
}

TEST_F(ShaderManagerTest, WithoutAnErrorShaderAMissingNameIsNull) {
    create();
    SmartPtr<ShaderManager> manager(new ShaderManager());
    // This reference keeps the error shader alive while the static pointer is null, so that the
    // same object can be put back after the lookup.
    SmartPtr<Shader> kept = Shader::sErrorShader;
    Shader::sErrorShader = nullptr;
    LogCapture log;
    EXPECT_EQ(manager->getShader("glass"), nullptr);
    Shader::sErrorShader = kept;
    EXPECT_EQ(log.at(logging::LEVEL_ERROR), (Strings{"Unable to resolve shader 'glass'. Returning NULL shader!"}));
}

TEST_F(ShaderManagerTest, FactoriesAreAskedInOrderAndTheirFailuresHandled) {
    create();
    // A manager of its own: the factories refer to this test's locals.
    SmartPtr<ShaderManager> own(new ShaderManager());
    ShaderManager& manager = *own;
    Strings calls;
    // The first two factories throw and the third creates. The fourth knows the name too, but must
    // not be asked once the third has answered.
    manager.addFactory(std::make_unique<ScriptedFactory>("", calls, "shader"));
    manager.addFactory(std::make_unique<ScriptedFactory>("", calls, "core"));
    auto maker = std::make_unique<ScriptedFactory>("water", calls, "maker");
    // The third factory asks for the error shader in the middle of creating "water". The manager
    // has to allow this nested lookup from the same thread; a non-recursive lock held across
    // create would hang here.
    maker->mInner = "<error.shader>";
    maker->mManager = &manager;
    // Moving the unique_ptr hands over ownership without moving the factory itself, so this
    // reference stays valid while the manager lives.
    ScriptedFactory& makerRef = *maker;
    manager.addFactory(std::move(maker));
    manager.addFactory(std::make_unique<ScriptedFactory>("water", calls, "late"));

    LogCapture log;
    Shader* water = manager.getShader("water");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->getName(), "water");
    EXPECT_EQ(makerRef.mResolvedInner, Shader::sErrorShader.get());
    EXPECT_EQ(calls, (Strings{"shader:water", "core:water", "maker:water"}));
    // One line for two failures: the ShaderException passes without a log entry, while the other
    // exception is logged as an error with its text. After either one the next factory is asked.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, logging::LEVEL_ERROR);
    EXPECT_EQ(log.lines()[0].message, "Unable to resolve shader 'water'");
    EXPECT_NE(log.lines()[0].exception.find("broken factory"), std::string::npos);

    calls.clear();
    // The shader is registered under its name by now, so the second lookup returns the same
    // pointer without asking a factory.
    EXPECT_EQ(manager.getShader("water"), water);
    EXPECT_TRUE(calls.empty());
}

// Registers more factories while it is asked to create, as a plug-in that
// brings its own might: the list grows under the resolution that walks it.
class RegisteringFactory : public ShaderFactory {
public:
    RegisteringFactory(ShaderManager& manager, Strings& calls) : mManager(manager), mCalls(calls) {}
    SmartPtr<Shader> create(const char* name) override {
        // Seventeen additions in one call would normally make a vector move its elements, so an
        // iterator or element reference held across create would dangle. The resolution must look
        // at the list afresh after each factory.
        for (int i = 0; i < 16; ++i) {
            mManager.addFactory(std::make_unique<ScriptedFactory>("", mCalls, "added"));
        }
        // Added last and knowing the requested name, so the lookup succeeds after sixteen
        // refusals. This factory itself returns null, which keeps the walk going.
        mManager.addFactory(std::make_unique<ScriptedFactory>(name, mCalls, "maker"));
        return nullptr;
    }
    std::uint32_t accept(const ShaderSourceItem&) override {
        // These additions accept scanned items, whereas the ones made in create refuse them.
        for (int i = 0; i < 16; ++i) {
            mManager.addFactory(std::make_unique<ScriptedFactory>("", mCalls, "taker"));
        }
        return 0;
    }

private:
    ShaderManager& mManager;
    Strings& mCalls;
};

TEST_F(ShaderManagerTest, FactoriesAddedWhileOneCreatesAreAskedNext) {
    create();
    SmartPtr<ShaderManager> manager(new ShaderManager());
    Strings calls;
    manager->addFactory(std::make_unique<RegisteringFactory>(*manager, calls));
    LogCapture log;
    Shader* stone = manager->getShader("stone");
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->getName(), "stone");
    // Sixteen refusals and then the maker, in the order of registration. The registering factory
    // does not record its own call.
    Strings expected(16, "added:stone");
    expected.emplace_back("maker:stone");
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(log.lines().empty());

    // The same while a factory looks at a scanned item: the first factory
    // it added takes the item.
    SmartPtr<ShaderManager> scanning(new ShaderManager());
    scanning->addFactory(std::make_unique<RegisteringFactory>(*scanning, calls));
    int scans = 0;
    ListLoader one(1, false, scans);
    // The last field is false because the loader is a local of this test, which the manager must
    // not delete.
    scanning->addSource(ShaderSource{&one, "one", "/one", false});
    // The registering factory answers 0 and the first one it added answers 2, which settles the
    // item. If all sixteen counted, the sum would be 32.
    EXPECT_EQ(scanning->scanSources(), 2u);
    EXPECT_EQ(scans, 1);
}

// Counts the live shaders it made (in a counter that outlives the manager,
// which drops its factories before its shaders); the first create waits
// until a second caller is inside create too, so two threads resolve one
// missing name together.
class RendezvousFactory : public ShaderFactory {
public:
    class CountedShader : public TestShader {
    public:
        CountedShader(const char* name, std::atomic<int>& alive) : TestShader(name), mAlive(alive) { ++mAlive; }
        ~CountedShader() override { --mAlive; }
        std::atomic<int>& mAlive;
    };

    explicit RendezvousFactory(std::atomic<int>& alive) : mAlive(alive) {}
    SmartPtr<Shader> create(const char* name) override {
        // Guards mCalls. The wait below releases the lock while it sleeps; otherwise the second
        // caller could not get in to end the wait.
        std::unique_lock<std::mutex> lock(mMutex);
        const int call = ++mCalls;
        mChanged.notify_all();
        if (call == 1) {
            // Waiting for the count, not for a bare notification, copes with spurious wakeups. It
            // also means that a manager that let one thread at a time into create would get stuck
            // at this point.
            mChanged.wait(lock, [this] { return mCalls >= 2; });
        }
        return SmartPtr<Shader>(new CountedShader(name, mAlive));
    }
    std::uint32_t accept(const ShaderSourceItem&) override { return 0; }

    std::atomic<int>& mAlive;
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mCalls = 0;
};

TEST_F(ShaderManagerTest, TwoThreadsResolvingOneMissingNameGetTheSameLiveShader) {
    create();
    std::atomic<int> alive{0};
    SmartPtr<ShaderManager> manager(new ShaderManager());
    auto owned = std::make_unique<RendezvousFactory>(alive);
    RendezvousFactory& factory = *owned;
    manager->addFactory(std::move(owned));
    Shader* first = nullptr;
    Shader* second = nullptr;
    // Each thread writes a pointer of its own, and the test reads both after the joins, so they
    // need no lock.
    std::thread a([&] { first = manager->getShader("marble"); });
    std::thread b([&] { second = manager->getShader("marble"); });
    a.join();
    b.join();
    // Two calls prove that both threads were inside create, so the race really took place.
    EXPECT_EQ(factory.mCalls, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first, second);
    EXPECT_EQ(manager->findShader("marble"), first);
    // The shader made by the caller that lost the race is gone, the one both
    // callers hold is alive.
    EXPECT_EQ(alive.load(), 1);
    EXPECT_EQ(first->getName(), "marble");
    // Dropping the manager destroys the shader it holds, so first and second must not be used from
    // here on. The zero shows that nothing else kept a reference.
    manager = nullptr;
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(ShaderManagerTest, SourcesAreScannedUntilAScanFindsSomething) {
    create();
    SmartPtr<ShaderManager> manager(new ShaderManager());
    int emptyScans = 0;
    ListLoader empty(0, false, emptyScans);
    manager->addSource(ShaderSource{&empty, "empty", "/nowhere", false});
    // A lookup scans the sources again as long as no scan has found anything, even when the name
    // is already registered: two lookups, two scans.
    manager->getShader("<error.shader>");
    manager->getShader("<error.shader>");
    EXPECT_EQ(emptyScans, 2);

    Strings calls;
    // Answers 0, so the manager goes on to the taker for each item.
    manager->addFactory(std::make_unique<ScriptedFactory>("", calls, "refuser"));
    manager->addFactory(std::make_unique<ScriptedFactory>("", calls, "taker"));
    int scans = 0;
    // Owned: the manager deletes it.
    manager->addSource(ShaderSource{new ListLoader(3, true, scans), "partial", "/some", true});
    // The loader throws after adding its items, yet they are still offered to the factories: 3
    // items at 2 each give 6.
    EXPECT_EQ(manager->scanSources(), 6u);
    manager->getShader("<error.shader>");
    manager->getShader("<error.shader>");
    // The one scan came from scanSources. The two lookups add none, because that scan found
    // something.
    EXPECT_EQ(scans, 1);
}

TEST_F(ShaderManagerTest, ARendererCreatedAgainGetsFreshBuiltIns) {
    create();
    ShaderManager& manager = ShaderManager::instance();
    EXPECT_EQ(manager.getShader("glass"), Shader::sErrorShader.get());
    SmartPtr<TestShader> own(new TestShader("own"));
    manager.putShader(*own);
    // Tells the two renderers apart even if the second is created at the address of the first.
    const std::uint64_t firstSerial = renderer().getSerial();

    renderer().shutdown();
    ASSERT_EQ(Renderer::getInstance(), nullptr);
    EXPECT_EQ(Shader::sDefaultShader, nullptr);
    EXPECT_EQ(Shader::sErrorShader, nullptr);
    // Nothing of the old renderer is left: the built-ins, the fallbacks and
    // shaders made by users for it.
    for (const char* name : {"<default.shader>", "<error.shader>", "<reflection.mask.shader>", "glass", "own"}) {
        EXPECT_EQ(manager.findShader(name), nullptr) << name;
    }
    own = nullptr;

    create();
    ASSERT_NE(renderer().getSerial(), firstSerial);
    LogCapture log;
    EXPECT_EQ(manager.getShader("<default.shader>"), Shader::sDefaultShader.get());
    EXPECT_EQ(manager.getShader("<error.shader>"), Shader::sErrorShader.get());
    // There is no static pointer to compare this shader with, so its renderer has to show that it
    // was made anew.
    Shader* mask = manager.getShader("<reflection.mask.shader>");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getRenderer(), &renderer());
    EXPECT_EQ(Shader::sDefaultShader->getRenderer(), &renderer());
    // This comes before the last lookup because falling back to the error shader logs a warning.
    EXPECT_TRUE(log.lines().empty());
    // A name that fell back before falls back to the new error shader.
    EXPECT_EQ(manager.getShader("glass"), Shader::sErrorShader.get());
}

} // namespace

namespace {

// The capability probe's way: the renderer is deleted without shutdown.
TEST_F(ShaderManagerTest, ARendererDeletedWithoutShutdownLeavesNothingBehind) {
    create();
    ShaderManager& manager = ShaderManager::instance();
    EXPECT_EQ(manager.getShader("glass"), Shader::sErrorShader.get());
    // Bypasses shutdown, so clearing the static shaders and the manager's entries must also happen
    // on deletion.
    Renderer::deleteSingleton();
    ASSERT_EQ(Renderer::getInstance(), nullptr);
    EXPECT_EQ(Shader::sDefaultShader, nullptr);
    EXPECT_EQ(Shader::sErrorShader, nullptr);
    for (const char* name : {"<default.shader>", "<error.shader>", "<reflection.mask.shader>", "glass"}) {
        EXPECT_EQ(manager.findShader(name), nullptr) << name;
    }

    // The second renderer takes its windowing and driver from this local, which is why the test
    // shuts that renderer down before the local is destroyed.
    norvo::testing::FakeDevice second;
    second.gl.setLimit(GL_MAX_LIGHTS, 8);
    norvo::renderer::gl::GLRenderer::create({0, 1}, norvo::renderer::RendererSettings{}, second.windowing,
                                            second.driver);
    EXPECT_EQ(manager.getShader("<default.shader>"), Shader::sDefaultShader.get());
    Shader* mask = manager.getShader("<reflection.mask.shader>");
    ASSERT_NE(mask, nullptr);
    // Stronger than a check for null: a shader kept from the deleted renderer would answer false
    // here, although a new renderer exists.
    EXPECT_TRUE(mask->hasLiveRenderer());
    Renderer::getInstance()->shutdown();
}

} // namespace
