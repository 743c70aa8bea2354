#include "app/Checker.h"

#include "app/CapabilityProbe.h"
#include "fakes/FakeAdapters.h"
#include "fakes/FakeShell.h"
#include "fakes/FakeSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using norvo::app::CapabilityReport;
using norvo::app::runChecker;
using ::testing::ElementsAre;

// A machine record filled by hand, as the probe would leave it.
norvo::platform::PlatformInfo machine() {
    norvo::fakes::FakeSystem system;
    norvo::fakes::FakeAdapters adapters;
    adapters.mAvailable = false;
    system.mMemoryOk = false;
    system.mAffinityOk = false;
    system.mOsVersionOk = false;
    system.mLanguageOk = false;
    logging::Logger quiet(nullptr, system);
    norvo::platform::PlatformInfo info(system, adapters, quiet);
    info.mTotalMemory = (4ull << 30) + (1ull << 20) * 7;
    info.mVideoMemory = 0x1'2000'0000ull;
    info.mProcessorCount = 8;
    info.mProcessorSpeed = 3600;
    info.mProcessorVendorId = 0x1022;
    info.mGpuDeviceId = 0x73BF;
    info.mGpuVendorId = 0x1002;
    info.mDriverVersion = 0x001E000F00151234ull;
    info.mGpuDescription = "AMD Radeon RX 6800 XT";
    info.mOsVersion = "Microsoft  (build 19045), 64-bit";
    info.mProcessorName = "AMD Ryzen 7 5800X 8-Core Processor";
    return info;
}

TEST(Checker, RunsTheStepsAndOpensTheUrlOnce) {
    const norvo::platform::PlatformInfo info = machine();
    norvo::fakes::FakeSystem system;
    system.mExecutablePath = "C:\\Users\\me\\Downloads\\norvo_31337_setup.exe";
    norvo::fakes::FakeShell shell;
    shell.mOpens = false; // a shell that fails changes nothing
    int probes = 0;
    auto probe = [&probes](CapabilityReport& report, norvo::app::RendererDetails&) {
        ++probes;
        EXPECT_EQ(3600u, report.cpuSpeed) << "platform facts are copied before the probe";
        norvo::app::setRendererFallbacks(report);
        report.textureUnits = 8;
        report.hasOpenGl14 = true;
        report.rendererVersion = 0x0301;
        report.shadingLanguageVersion = 0x0132;
    };
    const std::string url = runChecker({info, system, shell, probe, "http://localhost:8080"});
    EXPECT_EQ(1, probes);
    EXPECT_THAT(shell.mOpened, ElementsAre(url));
    EXPECT_EQ("http://localhost:8080?cpuSpeed=3600&sysMem=4103&gCardVendor0=4098&gCardDeviceId0=29631"
              "&gCardDescription0=AMD Radeon RX 6800 XT&gCardDriverVersion0=1966095.1380916"
              "&gCardMemory0=536870912&gCardTextureUnits0=8&gCardPSVersion0=306&gRendererVersion=769"
              "&gCardVideoCaps0=1&cpuVendorId=4130&cpuName=AMD Ryzen 7 5800X 8-Core Processor&cpuNumber=8"
              "&osVersion=Microsoft  (build 19045), 64-bit&applicationId=31337&func=check&language=es",
              url);
}

TEST(Checker, FallbackProbeStillReportsEverything) {
    const norvo::platform::PlatformInfo info = machine();
    norvo::fakes::FakeSystem system;
    norvo::fakes::FakeShell shell;
    const std::string url = runChecker({info, system, shell,
                                       [](CapabilityReport& report, norvo::app::RendererDetails&) {
                                           norvo::app::setRendererFallbacks(report);
                                       },
                                       "http://h"});
    EXPECT_NE(std::string::npos, url.find("&gCardTextureUnits0=1&gCardPSVersion0=0&gRendererVersion=0"
                                          "&gCardVideoCaps0=0&cpuVendorId=4130&"));
    EXPECT_NE(std::string::npos, url.find("&applicationId=0&func=check&language=es")) << "no executable path";
}

} // namespace
