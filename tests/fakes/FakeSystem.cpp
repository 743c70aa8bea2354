/*
 * Answers system queries from fields that a test sets. Success flags decide whether a query fills
 * its outputs, and on failure those are left as they were. Machine keys work like handles:
 * openMachineKey allocates one, the query methods look its path up in mMachineKeys, and
 * closeMachineKey frees it, with mOpenKeys counting those still open.
 */
#include "tests/fakes/FakeSystem.h"

namespace norvo::fakes {

namespace {
// The fake's open key: which scripted key it stands for.
struct FakeKey {
    // Kept as a path and not as a pointer into the map, so a query through an open key sees values
    // added or removed since.
    std::string mPath;
};

const FakeKey* fakeKey(os::MachineKey key) {
    return reinterpret_cast<const FakeKey*>(key);
}
} // namespace

FakeSystem::~FakeSystem() = default;

bool FakeSystem::memoryStatus(std::uint64_t& total, std::uint64_t& available) {
    if (!mMemoryOk) {
        return false;
    }
    total = mTotalMemory;
    available = mAvailableMemory;
    return true;
}

bool FakeSystem::processorAffinity(std::uint64_t& processMask, std::uint64_t& systemMask) {
    if (!mAffinityOk) {
        return false;
    }
    processMask = mProcessMask;
    systemMask = mSystemMask;
    return true;
}

os::MachineKey FakeSystem::openMachineKey(const char* path, std::string& errorText) {
    if (mMachineKeys.find(path) == mMachineKeys.end()) {
        errorText = mMissingKeyError;
        return nullptr;
    }
    // The caller owns the new key and must pass it to closeMachineKey exactly once, which also
    // brings this count back down.
    ++mOpenKeys;
    return reinterpret_cast<os::MachineKey>(new FakeKey{path});
}

namespace {
// Looks up the path, then the name. A null key, a missing entry and a value of the other type all
// give null, so a number asked for as text reads as missing.
template <typename T>
const T* findValue(const std::map<std::string, std::map<std::string, FakeSystem::MachineValue>>& keys,
                   os::MachineKey key, const char* name) {
    if (key == nullptr) {
        return nullptr;
    }
    const auto found = keys.find(fakeKey(key)->mPath);
    if (found == keys.end()) {
        return nullptr;
    }
    const auto value = found->second.find(name);
    return value == found->second.end() ? nullptr : std::get_if<T>(&value->second);
}
} // namespace

bool FakeSystem::queryMachineText(os::MachineKey key, const char* name, std::string& value,
                                  std::string& errorText) {
    const std::string* text = findValue<std::string>(mMachineKeys, key, name);
    // Text of 259 characters is returned; text of 260 is reported as if the value were missing.
    if (text == nullptr || text->size() > 259) {
        errorText = mMissingValueError;
        return false;
    }
    value = *text;
    return true;
}

bool FakeSystem::queryMachineNumber(os::MachineKey key, const char* name, std::uint32_t& value,
                                    std::string& errorText) {
    const std::uint32_t* number = findValue<std::uint32_t>(mMachineKeys, key, name);
    if (number == nullptr) {
        errorText = mMissingValueError;
        return false;
    }
    value = *number;
    return true;
}

void FakeSystem::closeMachineKey(os::MachineKey key) {
    if (key != nullptr) {
        --mOpenKeys;
        delete fakeKey(key);
    }
}

bool FakeSystem::osVersion(os::OsVersionRecord& record) {
    if (mOsVersionOk) {
        record = mOsVersion;
    }
    return mOsVersionOk;
}

std::int32_t FakeSystem::systemMetric(os::SystemMetric metric) {
    mMetricsAsked.push_back(metric);
    return metric == os::METRIC_SERVER_R2 ? mServerR2 : 0;
}

bool FakeSystem::ownOsName(std::string& name) {
    if (mHasOwnOsName) {
        name = mOwnOsName;
    }
    return mHasOwnOsName;
}

bool FakeSystem::userLanguage(std::string& language) {
    if (mLanguageOk) {
        language = mLanguage;
    }
    return mLanguageOk;
}

void FakeSystem::setMachineText(const std::string& path, const std::string& name, const std::string& text) {
    mMachineKeys[path][name] = text;
}

void FakeSystem::setMachineNumber(const std::string& path, const std::string& name, std::uint32_t number) {
    mMachineKeys[path][name] = number;
}

void FakeSystem::removeMachineValue(const std::string& path, const std::string& name) {
    const auto found = mMachineKeys.find(path);
    // The key itself stays, so it can still be opened after its last value is gone.
    if (found != mMachineKeys.end()) {
        found->second.erase(name);
    }
}

} // namespace norvo::fakes
