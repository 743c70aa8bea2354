/*
 * Supplies tests with a complete fake machine and a logger whose output can be read back. The
 * constructor fills mSystem and mAdapters with consistent values, and a test may change them
 * before probe() builds a PlatformInfo from them. Messages go through mLog into mLogSink, a second
 * fake system kept apart from the probed one, and logLines() splits that text into lines. Tests
 * against the real system can use the logger alone.
 */
#pragma once
// A healthy Windows 7 machine on fakes, and a log that keeps its lines.

#include "core/Logger.h"
#include "fakes/FakeAdapters.h"
#include "fakes/FakeSystem.h"
#include "platform/MachineRegistry.h"
#include "platform/PlatformInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace norvo::testing {

class ProbeFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t kSecond = 10000000;
    // 2024-06-01 12:00:00 UTC in 100-nanosecond ticks since 1601.
    static constexpr std::int64_t kNoonUtc = 133616880000000000;

    // The layout holds level, message and line end but no time, so tests can compare whole lines
    // such as "E|Unable to load ...".
    ProbeFixture()
        : mLog(new logging::SimpleAppender(
                   new logging::SimpleLayout(logging::SimpleLayout::LEVEL | logging::SimpleLayout::MESSAGE |
                                             logging::SimpleLayout::LINE_END),
                   mLogSink),
               mLogSink) {
        using platform::kCryptographyKeyPath;
        using platform::kProcessorKeyPath;
        mSystem.setMachineNumber(kProcessorKeyPath, "~MHz", 2667);
        mSystem.setMachineText(kProcessorKeyPath, "VendorIdentifier", "GenuineIntel");
        mSystem.setMachineText(kProcessorKeyPath, "ProcessorNameString", "Intel(R) Core(TM) i7 CPU 920 @ 2.67GHz");
        mSystem.setMachineText(kCryptographyKeyPath, "MachineGuid", "6a1f3c2e-94d0-4b7a-8c55-0e2f7d9b1a43");
        mSystem.mTotalMemory = 8ull << 30;
        mSystem.mAvailableMemory = 6ull << 30;
        // One processor in the process mask and four in the system mask, so a count taken from the
        // wrong mask shows.
        mSystem.mProcessMask = 0x1;
        mSystem.mSystemMask = 0xF;
        mSystem.mOsVersion = {6, 1, 7601, 2, "Service Pack 1", 0x0100, 1};
        mSystem.mArchitecture = 9;
        mSystem.mDisplayModes = {{1024, 768, 32, 60}, {1280, 1024, 32, 60}};
        mSystem.mUtcTicks = kNoonUtc;
        // Local time runs 7200 seconds, two hours, ahead of UTC, so mixing up the two clocks
        // changes a result.
        mSystem.mLocalTicks = kNoonUtc + 7200 * kSecond;
        mSystem.mLanguage = "es";
        fakes::FakeAdapter adapter;
        adapter.mIdentifier = {0x10DE, 0x0402, 0x0008001100011A38ull, "NVIDIA GeForce 8600 GT"};
        adapter.mVideoMemory = 512u << 20;
        mAdapters.mAdapters = {adapter};
    }

    platform::PlatformInfo probe() { return platform::PlatformInfo(mSystem, mAdapters, mLog); }

    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::istringstream stream(mLogSink.mDebugOutput);
        // The line end closing the last message adds no empty entry, and an empty log gives an
        // empty list.
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Must stay declared before mLog: members are built in declaration order, and the initializer
    // of mLog uses this sink.
    fakes::FakeSystem mLogSink;
    fakes::FakeSystem mSystem;
    fakes::FakeAdapters mAdapters;
    logging::Logger mLog;
};

} // namespace norvo::testing
