/*
 * Exercises reference counting and the classes built on it: SmartPtr, release hooks and
 * singletons, and also the re-entrant CriticalSection. The count lives in the object itself, so
 * holders made from raw pointers or from other holders agree on it. Most tests watch both
 * getRefCount and a death counter raised by the destructor, which shows when an object is
 * destroyed and that it happens once.
 */
#include "core/Singleton.h"
#include "core/SmartPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using core::SmartPtr;

// Raises the caller's counter on destruction, which stays readable after the object is gone. A
// null counter means deaths are not tracked.
class Tracked : public core::IRefCount {
public:
    explicit Tracked(int* deaths = nullptr) : mDeaths(deaths) {}
    ~Tracked() override {
        if (mDeaths != nullptr) {
            ++*mDeaths;
        }
    }

private:
    int* mDeaths;
};

TEST(SmartPtrTest, CountsHoldersAndDeletesWithTheLast) {
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    // A new object starts at zero, not one; the first SmartPtr brings it to one. Without any
    // holder, nothing would release it.
    EXPECT_EQ(object->getRefCount(), 0);
    {
        SmartPtr<Tracked> first(object);
        EXPECT_EQ(object->getRefCount(), 1);
        {
            SmartPtr<Tracked> second = first;
            // Converting to a base class pointer still counts on the same object, so first, second
            // and asBase make three.
            SmartPtr<core::IRefCount> asBase = second;
            EXPECT_EQ(object->getRefCount(), 3);
        }
        EXPECT_EQ(object->getRefCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(SmartPtrTest, SelfAssignmentLeavesTheCountUnchanged) {
    int deaths = 0;
    SmartPtr<Tracked> holder(new Tracked(&deaths));
    SmartPtr<Tracked>& alias = holder;
    // Releasing before acquiring would take the count from 1 to 0 here and delete the object that
    // is being assigned.
    holder = alias;
    EXPECT_EQ(holder->getRefCount(), 1);
    // The same case through a raw pointer, which takes a different assignment path but must also
    // end at one.
    holder = holder.get();
    EXPECT_EQ(holder->getRefCount(), 1);
    EXPECT_EQ(deaths, 0);
}

// The old object may own the only reference to the new one.
class Chain : public core::IRefCount {
public:
    SmartPtr<Chain> mNext;
};

TEST(SmartPtrTest, AssignmentTakesTheNewReferenceBeforeDroppingTheOld) {
    SmartPtr<Chain> head(new Chain);
    head->mNext = new Chain;
    Chain* next = head->mNext.get();
    // The source of this assignment lies inside the node that head is about to release. Taking the
    // new reference first raises next from 1 to 2; destroying the old node then drops its mNext
    // and brings the count back to 1. In the other order, next would die with the old node.
    head = head->mNext;
    EXPECT_EQ(head.get(), next);
    EXPECT_EQ(next->getRefCount(), 1);
}

TEST(SmartPtrTest, ReassignmentAndNullRelease) {
    int deaths = 0;
    SmartPtr<Tracked> holder(new Tracked(&deaths));
    holder = new Tracked(&deaths);
    EXPECT_EQ(deaths, 1);
    holder = nullptr;
    EXPECT_EQ(deaths, 2);
    EXPECT_FALSE(holder);
    EXPECT_TRUE(holder == nullptr);
}

TEST(SmartPtrTest, MoveTransfersWithoutTouchingTheCount) {
    SmartPtr<Tracked> source(new Tracked);
    Tracked* raw = source.get();
    SmartPtr<Tracked> target(std::move(source));
    EXPECT_EQ(target.get(), raw);
    EXPECT_EQ(raw->getRefCount(), 1);
    EXPECT_EQ(source.get(), nullptr);
}

// Records the object and does not delete it, so the object outlives its last holder.
class CountingHook : public core::IRefCount::ReleaseHook {
public:
    explicit CountingHook(std::vector<core::IRefCount*>& disposed) : mDisposed(disposed) {}
    void dispose(core::IRefCount* object) override { mDisposed.push_back(object); }

private:
    std::vector<core::IRefCount*>& mDisposed;
};

TEST(IRefCountTest, ReleaseHookDecidesTheFateInsteadOfDelete) {
    std::vector<core::IRefCount*> disposed;
    int deaths = 0;
    auto object = std::make_unique<Tracked>(&deaths);
    // The unique_ptr is the real owner here. Without the hook, the SmartPtr below would delete the
    // object when its count reached zero, and the unique_ptr would delete it again.
    object->setReleaseHook(std::make_unique<CountingHook>(disposed));
    { SmartPtr<Tracked> holder(object.get()); }
    ASSERT_EQ(disposed.size(), 1u);
    EXPECT_EQ(disposed[0], object.get());
    EXPECT_EQ(deaths, 0);
    object.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(IRefCountTest, ConcurrentCopiesAndDropsKeepTheCountExact) {
    int deaths = 0;
    SmartPtr<Tracked> shared(new Tracked(&deaths));
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < kRounds; ++i) {
                // Each round adds two references and drops two, so the net change is zero. A lost
                // update in any of the 8 x 20000 rounds would leave a wrong final count or delete
                // the object early.
                SmartPtr<Tracked> a = shared;
                SmartPtr<Tracked> b = a;
                b = nullptr;
            }
        });
    }
    // All threads must finish before the count is read, as their temporary holders would be
    // included in it. The plain int deaths is then changed only by this thread.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared->getRefCount(), 1);
    shared = nullptr;
    EXPECT_EQ(deaths, 1);
}

// In the uses in these tests, the first number is 1 for reference-counted classes and the second
// is 1 when the instance must be installed explicitly instead of being created on first use.
class CountedService : public core::IRefCount,
                       public core::Singleton<CountedService, 1, 1, core::Singleton_Singlethread_Policy> {
public:
    explicit CountedService(int* deaths) : mDeaths(deaths) {}
    ~CountedService() override { ++*mDeaths; }

private:
    int* mDeaths;
};

TEST(SingletonTest, DeleteSingletonRefusesWhileAnotherHolderLives) {
    int deaths = 0;
    EXPECT_EQ(CountedService::getInstance(), nullptr) << "explicit creation never creates on demand";
    CountedService::installInstance(new CountedService(&deaths));
    ASSERT_NE(CountedService::getInstance(), nullptr);
    EXPECT_EQ(CountedService::getInstance()->getRefCount(), 1);
    {
        SmartPtr<CountedService> extra(CountedService::getInstance());
        try {
            // The singleton holds one reference and extra a second, so deletion throws. The
            // refusal must leave the instance installed and alive, which the checks after the
            // catch confirm.
            CountedService::deleteSingleton();
            FAIL() << "deleteSingleton succeeded with an extra holder";
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.getMessage(), "Singleton::deleteSingleton. Other references to obj still alive");
        }
        EXPECT_EQ(CountedService::getInstance(), extra.get());
        EXPECT_EQ(deaths, 0);
    }
    // With extra gone, the singleton's own reference is the last one, so the same call now
    // succeeds and destroys the object.
    CountedService::deleteSingleton();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(CountedService::getInstance(), nullptr);
    CountedService::deleteSingleton(); // no instance: nothing happens
}

class PlainService {
public:
    PlainService() { ++sConstructions; }
    static inline int sConstructions = 0;
};

class CountedOnDemand : public core::IRefCount {};

TEST(SingletonTest, OnDemandCreationHappensOnceOnFirstUse) {
    using Plain = core::Singleton<PlainService, 0, 0>;
    // Must come before the first getInstance call, to show that naming the singleton type alone
    // constructs nothing.
    EXPECT_EQ(PlainService::sConstructions, 0);
    PlainService* first = Plain::getInstance();
    EXPECT_EQ(Plain::getInstance(), first);
    EXPECT_EQ(PlainService::sConstructions, 1);

    using Counted = core::Singleton<CountedOnDemand, 1, 0>;
    CountedOnDemand* counted = Counted::getInstance();
    EXPECT_EQ(Counted::getInstance(), counted);
    EXPECT_EQ(counted->getRefCount(), 1);
    Counted::deleteSingleton();
}

TEST(CriticalSectionTest, OwnerReentersWhileOtherThreadsAreExcluded) {
    core::CriticalSection lock;
    auto otherThreadGets = [&lock] {
        bool got = false;
        // The attempt needs its own thread, because the owner's try_lock would succeed by
        // re-entry. Joining before the return makes got ready to read, and a successful attempt is
        // undone on the thread that made it.
        std::thread([&] {
            got = lock.try_lock();
            if (got) {
                lock.unlock();
            }
        }).join();
        return got;
    };
    lock.lock();
    // The owner now holds the lock twice, so one unlock is not enough: others stay shut out until
    // the second.
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(otherThreadGets());
    lock.unlock();
    EXPECT_FALSE(otherThreadGets()) << "still held once";
    lock.unlock();
    EXPECT_TRUE(otherThreadGets());
}

} // namespace
