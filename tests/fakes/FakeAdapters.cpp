/*
 * Answers adapter queries from a vector that a test fills in. FakeAdapters::enumerate() gives out
 * list objects that read this vector through a reference and count themselves as open, so the
 * FakeAdapters must outlive them. Monitor handles are made-up numbers that
 * measureLocalVideoMemory() turns back into adapter indices.
 */
#include "tests/fakes/FakeAdapters.h"

#include <cstdint>

namespace norvo::fakes {

namespace {

// Monitors are the adapter's index plus one.
os::MonitorHandle monitorOf(std::size_t adapter) {
    // The plus one keeps adapter 0 from getting a null handle, which means "no monitor".
    return reinterpret_cast<os::MonitorHandle>(static_cast<std::uintptr_t>(adapter) + 1);
}

class FakeAdapterList final : public os::AdapterList {
public:
    explicit FakeAdapterList(FakeAdapters& owner) : mOwner(owner) { ++mOwner.mOpenLists; }
    ~FakeAdapterList() override { --mOwner.mOpenLists; }

    std::uint32_t count() override { return static_cast<std::uint32_t>(mOwner.mAdapters.size()); }
    os::AdapterIdentifier identifier(std::uint32_t adapter) override {
        // An index past the end gives an empty identifier, not an error.
        return adapter < mOwner.mAdapters.size() ? mOwner.mAdapters[adapter].mIdentifier : os::AdapterIdentifier{};
    }
    os::MonitorHandle monitor(std::uint32_t adapter) override {
        return adapter < mOwner.mAdapters.size() && mOwner.mAdapters[adapter].mHasMonitor ? monitorOf(adapter)
                                                                                         : nullptr;
    }

private:
    FakeAdapters& mOwner;
};

} // namespace

std::unique_ptr<os::AdapterList> FakeAdapters::enumerate() {
    if (!mAvailable) {
        return nullptr;
    }
    return std::make_unique<FakeAdapterList>(*this);
}

bool FakeAdapters::measureLocalVideoMemory(os::MonitorHandle monitor, std::uint32_t& bytes) {
    bytes = 0;
    const auto value = reinterpret_cast<std::uintptr_t>(monitor);
    // Valid handles run from 1 to the number of adapters; with two adapters, 0 and 3 are refused.
    if (value == 0 || value > mAdapters.size()) {
        return false;
    }
    const std::size_t adapter = value - 1;
    // Noted before the memory is looked at, so a measurement that fails is recorded too.
    mMeasured.push_back(adapter);
    if (!mAdapters[adapter].mVideoMemory) {
        return false;
    }
    bytes = *mAdapters[adapter].mVideoMemory;
    return true;
}

} // namespace norvo::fakes
