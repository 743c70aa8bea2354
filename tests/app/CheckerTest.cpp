/*
 * Checks the capability checker from end to end against fake system, adapter and shell objects. A
 * hand-filled machine record and a probe lambda supply the facts; the run combines them into a
 * report and a URL, which either goes to the shell or is only collected. The summary tests then
 * render one such run as text and as JSON and compare every character. Because the expected texts
 * repeat the same facts in several forms, a change to one input value in the shared helpers means
 * changing several literals.
 */
#include "app/Checker.h"

#include "app/CapabilityProbe.h"
#include "fakes/FakeAdapters.h"
#include "fakes/FakeShell.h"
#include "fakes/FakeSystem.h"
#include "JsonReader.h"
#include "app/CheckerSummary.h"
#include "app/ReportUrl.h"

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
    // The adapters and four of the system queries are switched off, so the facts the tests rely on
    // are the ones assigned below.
    adapters.mAvailable = false;
    system.mMemoryOk = false;
    system.mAffinityOk = false;
    system.mOsVersionOk = false;
    system.mLanguageOk = false;
    logging::Logger quiet(nullptr, system);
    norvo::platform::PlatformInfo info(system, adapters, quiet);
    // 4 GiB plus 7 MiB, which the report gives in megabytes: 4096 + 7 = 4103.
    info.mTotalMemory = (4ull << 30) + (1ull << 20) * 7;
    // Needs 33 bits on purpose. The expected reports show 536870912, which is 0x20000000, the low
    // 32 bits alone.
    info.mVideoMemory = 0x1'2000'0000ull;
    info.mProcessorCount = 8;
    info.mProcessorSpeed = 3600;
    // The ids are written in hexadecimal here and in the text summary, but in decimal in the URL
    // and the JSON: 0x1022 is 4130, 0x1002 is 4098 and 0x73BF is 29631.
    info.mProcessorVendorId = 0x1022;
    info.mGpuDeviceId = 0x73BF;
    info.mGpuVendorId = 0x1002;
    // Four 16-bit parts: 0x001E, 0x000F, 0x0015 and 0x1234 read as 30.15.21.4660. The URL takes
    // the two 32-bit halves instead: 30 * 65536 + 15 = 1966095 and 21 * 65536 + 4660 = 1380916.
    info.mDriverVersion = 0x001E000F00151234ull;
    info.mGpuDescription = "AMD Radeon RX 6800 XT";
    // The double space is part of the value and must come through unchanged in every output.
    info.mOsVersion = "Microsoft  (build 19045), 64-bit";
    info.mProcessorName = "AMD Ryzen 7 5800X 8-Core Processor";
    return info;
}

// Follows a complete run: the probe is called once, the shell is asked once, and the URL returned
// is the one the shell was given.
TEST(Checker, RunsTheStepsAndOpensTheUrlOnce) {
    const norvo::platform::PlatformInfo info = machine();
    norvo::fakes::FakeSystem system;
    // The application id is the part between the first two underscores of the file name, here
    // 31337.
    system.mExecutablePath = "C:\\Users\\me\\Downloads\\norvo_31337_setup.exe";
    norvo::fakes::FakeShell shell;
    shell.mOpens = false; // a shell that fails changes nothing
    int probes = 0;
    auto probe = [&probes](CapabilityReport& report, norvo::app::RendererDetails&) {
        ++probes;
        EXPECT_EQ(3600u, report.cpuSpeed) << "platform facts are copied before the probe";
        // Fallbacks are set first and then partly overwritten, so a field the probe leaves alone
        // still has a defined value.
        norvo::app::setRendererFallbacks(report);
        report.textureUnits = 8;
        report.hasOpenGl14 = true;
        // Major version in the high byte, minor in the low one: 0x0301 stands for 3.1 and appears
        // in the URL as 769.
        report.rendererVersion = 0x0301;
        // Packed the same way with a two-digit minor: 0x32 is 50, so this is 1.50, or 306 in
        // decimal.
        report.shadingLanguageVersion = 0x0132;
    };
    const std::string url = runChecker({info, system, shell, probe, "http://localhost:8080"});
    EXPECT_EQ(1, probes);
    // ElementsAre with one element also fails when the shell was called twice or not at all.
    EXPECT_THAT(shell.mOpened, ElementsAre(url));
    // Spaces, parentheses and commas stand in the URL unencoded, and the order of the parameters
    // is part of the expectation. gCardVideoCaps0 is 1 because OpenGL 1.4 is the only capability
    // this probe sets.
    EXPECT_EQ("http://localhost:8080?cpuSpeed=3600&sysMem=4103&gCardVendor0=4098&gCardDeviceId0=29631"
              "&gCardDescription0=AMD Radeon RX 6800 XT&gCardDriverVersion0=1966095.1380916"
              "&gCardMemory0=536870912&gCardTextureUnits0=8&gCardPSVersion0=306&gRendererVersion=769"
              "&gCardVideoCaps0=1&cpuVendorId=4130&cpuName=AMD Ryzen 7 5800X 8-Core Processor&cpuNumber=8"
              "&osVersion=Microsoft  (build 19045), 64-bit&applicationId=31337&func=check&language=es",
              url);
}

// A probe that sets nothing but the fallbacks must not shorten the URL: the renderer parameters
// stay in place with one texture unit and zeros for versions and capabilities.
TEST(Checker, FallbackProbeStillReportsEverything) {
    const norvo::platform::PlatformInfo info = machine();
    norvo::fakes::FakeSystem system;
    norvo::fakes::FakeShell shell;
    const std::string url = runChecker({info, system, shell,
                                       [](CapabilityReport& report, norvo::app::RendererDetails&) {
                                           norvo::app::setRendererFallbacks(report);
                                       },
                                       "http://h"});
    // The fragment runs on into cpuVendorId to show that the facts after the renderer's still
    // follow directly.
    EXPECT_NE(std::string::npos, url.find("&gCardTextureUnits0=1&gCardPSVersion0=0&gRendererVersion=0"
                                          "&gCardVideoCaps0=0&cpuVendorId=4130&"));
    // The application id falls back to 0, as it does for an empty path.
    EXPECT_NE(std::string::npos, url.find("&applicationId=0&func=check&language=es")) << "no executable path";
}

// One fully known run: the machine above, a renamed executable, a renderer
// whose driver texts carry a control character and a code-page byte.
norvo::app::CheckerRun knownRun(bool rendererFailed) {
    // Everything the run depends on is built here, so each call starts from the same state and
    // only rendererFailed makes a difference.
    const norvo::platform::PlatformInfo info = machine();
    norvo::fakes::FakeSystem system;
    system.mExecutablePath = "C:\\Users\\me\\Downloads\\norvo_31337_setup.exe";
    norvo::fakes::FakeShell shell;
    auto probe = [rendererFailed](CapabilityReport& report, norvo::app::RendererDetails& details) {
        norvo::app::setRendererFallbacks(report);
        // Leaves before mInitialized and the driver texts are set, which is what makes the
        // summaries show those texts as unknown or null. The newline and tab in the reason test
        // its escaping.
        if (rendererFailed) {
            details.mFallbackReason = "RenderException: No OpenGL 1.3 or GL_ARB_multitexture\n\tsecond line";
            return;
        }
        report.textureUnits = 8;
        report.hasOpenGl14 = true;
        // Adds 2 to the capability bits; with the 1 for OpenGL 1.4 the summaries show 3, where the
        // run in the first test shows 1.
        report.hasS3tcCompression = true;
        report.rendererVersion = 0x0301;
        report.shadingLanguageVersion = 0x0132;
        details.mInitialized = true;
        // Quotes stay as they are in the text summary but need a backslash in JSON.
        details.mVendor = "ACME \"Labs\"";
        details.mRenderer = "Board\x1b[2J X\xae";
        details.mVersion = "3.1 ACME 1.0";
        details.mExtensionCount = 211;
    };
    norvo::app::CheckerRun run = norvo::app::collectCheck({info, system, shell, probe, "http://localhost:8080"});
    // Guards the difference from runChecker: the print and JSON outputs are made from a run that
    // must not have reached the shell.
    EXPECT_TRUE(shell.mOpened.empty()) << "collecting opens nothing";
    return run;
}

// Compares the whole text, so the order of the facts, the column width, the units and the source
// in parentheses are all fixed. Values start at column 28: the longest label has 25 characters and
// two spaces follow it.
TEST(CheckerSummary, PrintShowsEveryFactWithItsSourceThenTheUrl) {
    const norvo::app::CheckerRun run = knownRun(false);
    // The packed versions are shown decoded here, 0x0301 as 3.1 and 0x0132 as 1.50, whereas the
    // URL in the last line keeps 769 and 306.
    EXPECT_EQ(norvo::app::printSummary(run, norvo::app::windowsFactSources()),
              "Processor                  AMD Ryzen 7 5800X 8-Core Processor  (registry)\n"
              "Processor vendor           0x1022  (registry)\n"
              "Processor clock            3600 MHz  (registry)\n"
              "Processors                 8  (processor affinity)\n"
              "System memory              4103 MB  (memory status)\n"
              "Operating system           Microsoft  (build 19045), 64-bit  (Windows version)\n"
              "Graphics adapter           AMD Radeon RX 6800 XT  (Direct3D)\n"
              "Adapter vendor             0x1002  (Direct3D)\n"
              "Adapter device             0x73BF  (Direct3D)\n"
              "Driver version             30.15.21.4660  (Direct3D)\n"
              "Driver version, high half  1966095  (Direct3D)\n"
              "Driver version, low half   1380916  (Direct3D)\n"
              "Video memory               536870912 bytes  (DirectDraw)\n"
              "OpenGL vendor              ACME \"Labs\"  (OpenGL)\n"
              "OpenGL renderer            Board\\x1B[2J X\xae""  (OpenGL)\n"
              "OpenGL version text        3.1 ACME 1.0  (OpenGL)\n"
              "Software renderer          no  (OpenGL)\n"
              "OpenGL version             3.1  (OpenGL)\n"
              "Shading language           1.50  (OpenGL)\n"
              "OpenGL 1.4 or later        yes  (OpenGL)\n"
              "Texture units              8  (OpenGL)\n"
              "S3TC compression           yes  (OpenGL)\n"
              "Float textures             no  (OpenGL)\n"
              "Capability bits            3  (OpenGL)\n"
              "OpenGL extensions          211  (OpenGL)\n"
              "Renderer fallbacks         none  (OpenGL)\n"
              "Application id             31337  (executable name)\n"
              "\n"
              "Report URL (not opened):\n"
              "http://localhost:8080?cpuSpeed=3600&sysMem=4103&gCardVendor0=4098&gCardDeviceId0=29631&gCardDescription0=AMD Radeon RX 6800 XT&gCardDriverVersion0=1966095.1380916&gCardMemory0=536870912&gCardTextureUnits0=8&gCardPSVersion0=306&gRendererVersion=769&gCardVideoCaps0=3&cpuVendorId=4130&cpuName=AMD Ryzen 7 5800X 8-Core Processor&cpuNumber=8&osVersion=Microsoft  (build 19045), 64-bit&applicationId=31337&func=check&language=es\n");
}

// A failed renderer removes no lines. Driver texts and the software verdict turn to unknown,
// versions to none, flags to no, and the texture units keep their fallback of 1.
TEST(CheckerSummary, PrintOfAFailedRendererSaysWhy) {
    const norvo::app::CheckerRun run = knownRun(true);
    // Uses the Linux source table with the same machine facts, so the values above the OpenGL
    // lines match the previous test and only their sources differ. The reason's newline and tab
    // are shown as \n and \t, which keeps each fact on one line.
    EXPECT_EQ(norvo::app::printSummary(run, norvo::app::linuxFactSources()),
              "Processor                  AMD Ryzen 7 5800X 8-Core Processor  (/proc/cpuinfo)\n"
              "Processor vendor           0x1022  (/proc/cpuinfo)\n"
              "Processor clock            3600 MHz  (/proc/cpuinfo or cpufreq)\n"
              "Processors                 8  (sysfs)\n"
              "System memory              4103 MB  (/proc/meminfo)\n"
              "Operating system           Microsoft  (build 19045), 64-bit  (os-release and uname)\n"
              "Graphics adapter           AMD Radeon RX 6800 XT  (sysfs)\n"
              "Adapter vendor             0x1002  (sysfs)\n"
              "Adapter device             0x73BF  (sysfs)\n"
              "Driver version             30.15.21.4660  (sysfs)\n"
              "Driver version, high half  1966095  (sysfs)\n"
              "Driver version, low half   1380916  (sysfs)\n"
              "Video memory               536870912 bytes  (sysfs)\n"
              "OpenGL vendor              unknown  (OpenGL)\n"
              "OpenGL renderer            unknown  (OpenGL)\n"
              "OpenGL version text        unknown  (OpenGL)\n"
              "Software renderer          unknown  (OpenGL)\n"
              "OpenGL version             none  (OpenGL)\n"
              "Shading language           none  (OpenGL)\n"
              "OpenGL 1.4 or later        no  (OpenGL)\n"
              "Texture units              1  (OpenGL)\n"
              "S3TC compression           no  (OpenGL)\n"
              "Float textures             no  (OpenGL)\n"
              "Capability bits            0  (OpenGL)\n"
              "OpenGL extensions          0  (OpenGL)\n"
              "Renderer fallbacks         RenderException: No OpenGL 1.3 or GL_ARB_multitexture\\n\\tsecond line  (OpenGL)\n"
              "Application id             31337  (executable name)\n"
              "\n"
              "Report URL (not opened):\n"
              "http://localhost:8080?cpuSpeed=3600&sysMem=4103&gCardVendor0=4098&gCardDeviceId0=29631&gCardDescription0=AMD Radeon RX 6800 XT&gCardDriverVersion0=1966095.1380916&gCardMemory0=536870912&gCardTextureUnits0=1&gCardPSVersion0=0&gRendererVersion=0&gCardVideoCaps0=0&cpuVendorId=4130&cpuName=AMD Ryzen 7 5800X 8-Core Processor&cpuNumber=8&osVersion=Microsoft  (build 19045), 64-bit&applicationId=31337&func=check&language=es\n");
}

// Checks the JSON twice: first as exact text, then parsed and compared with the report it was made
// from. The second pass shows that the escaping can be undone and that each value has the right
// JSON type.
TEST(CheckerSummary, JsonIsExactAndReadsBackFieldByField) {
    const norvo::app::CheckerRun run = knownRun(false);
    const std::string json = norvo::app::jsonSummary(run, norvo::app::windowsFactSources());
    // Numbers stay raw, so versions are 769 and 306 and ids are decimal. The driver version
    // appears both as dotted text and as its two halves. A renderer that worked gives a
    // fallbackReason of null, not an empty string.
    EXPECT_EQ(json,
              "{\n"
              "  \"cpuName\": \"AMD Ryzen 7 5800X 8-Core Processor\",\n"
              "  \"cpuVendorId\": 4130,\n"
              "  \"cpuSpeed\": 3600,\n"
              "  \"cpuCount\": 8,\n"
              "  \"systemMemory\": 4103,\n"
              "  \"osVersion\": \"Microsoft  (build 19045), 64-bit\",\n"
              "  \"gpuDescription\": \"AMD Radeon RX 6800 XT\",\n"
              "  \"gpuVendorId\": 4098,\n"
              "  \"gpuDeviceId\": 29631,\n"
              "  \"driverVersion\": \"30.15.21.4660\",\n"
              "  \"driverVersionHigh\": 1966095,\n"
              "  \"driverVersionLow\": 1380916,\n"
              "  \"videoMemory\": 536870912,\n"
              "  \"glVendor\": \"ACME \\\"Labs\\\"\",\n"
              "  \"glRenderer\": \"Board\\u001B[2J X\\u00AE\",\n"
              "  \"glVersion\": \"3.1 ACME 1.0\",\n"
              "  \"softwareRenderer\": false,\n"
              "  \"rendererVersion\": 769,\n"
              "  \"shadingLanguageVersion\": 306,\n"
              "  \"hasOpenGl14\": true,\n"
              "  \"textureUnits\": 8,\n"
              "  \"hasS3tcCompression\": true,\n"
              "  \"hasFloatTextures\": false,\n"
              "  \"videoCaps\": 3,\n"
              "  \"extensionCount\": 211,\n"
              "  \"fallbackReason\": null,\n"
              "  \"applicationId\": \"31337\",\n"
              "  \"url\": \"http://localhost:8080?cpuSpeed=3600&sysMem=4103&gCardVendor0=4098&gCardDeviceId0=29631&gCardDescription0=AMD Radeon RX 6800 XT&gCardDriverVersion0=1966095.1380916&gCardMemory0=536870912&gCardTextureUnits0=8&gCardPSVersion0=306&gRendererVersion=769&gCardVideoCaps0=3&cpuVendorId=4130&cpuName=AMD Ryzen 7 5800X 8-Core Processor&cpuNumber=8&osVersion=Microsoft  (build 19045), 64-bit&applicationId=31337&func=check&language=es\",\n"
              "  \"sources\": {\n"
              "    \"cpuName\": \"registry\",\n"
              "    \"cpuVendorId\": \"registry\",\n"
              "    \"cpuSpeed\": \"registry\",\n"
              "    \"cpuCount\": \"processor affinity\",\n"
              "    \"systemMemory\": \"memory status\",\n"
              "    \"osVersion\": \"Windows version\",\n"
              "    \"gpuDescription\": \"Direct3D\",\n"
              "    \"gpuVendorId\": \"Direct3D\",\n"
              "    \"gpuDeviceId\": \"Direct3D\",\n"
              "    \"driverVersion\": \"Direct3D\",\n"
              "    \"driverVersionHigh\": \"Direct3D\",\n"
              "    \"driverVersionLow\": \"Direct3D\",\n"
              "    \"videoMemory\": \"DirectDraw\",\n"
              "    \"glVendor\": \"OpenGL\",\n"
              "    \"glRenderer\": \"OpenGL\",\n"
              "    \"glVersion\": \"OpenGL\",\n"
              "    \"softwareRenderer\": \"OpenGL\",\n"
              "    \"rendererVersion\": \"OpenGL\",\n"
              "    \"shadingLanguageVersion\": \"OpenGL\",\n"
              "    \"hasOpenGl14\": \"OpenGL\",\n"
              "    \"textureUnits\": \"OpenGL\",\n"
              "    \"hasS3tcCompression\": \"OpenGL\",\n"
              "    \"hasFloatTextures\": \"OpenGL\",\n"
              "    \"videoCaps\": \"OpenGL\",\n"
              "    \"extensionCount\": \"OpenGL\",\n"
              "    \"fallbackReason\": \"OpenGL\",\n"
              "    \"applicationId\": \"executable name\"\n"
              "  }\n"
              "}\n");

    using norvo::testing::JsonValue;
    const JsonValue object = norvo::testing::JsonReader::parse(json);
    // The lookups below rely on an object, so the test ends here if the parser returned another
    // kind.
    ASSERT_EQ(object.mKind, JsonValue::Object);
    const CapabilityReport& report = run.mReport;
    // Expected values come from the report itself, widened to 64 bits so that fields of different
    // sizes fit one table.
    const std::pair<const char*, std::uint64_t> numbers[] = {
        {"cpuVendorId", report.cpuVendorId},
        {"cpuSpeed", report.cpuSpeed},
        {"cpuCount", report.cpuCount},
        {"systemMemory", report.systemMemory},
        {"gpuVendorId", report.gpuVendorId},
        {"gpuDeviceId", report.gpuDeviceId},
        {"driverVersionHigh", report.driverVersionHigh},
        {"driverVersionLow", report.driverVersionLow},
        {"videoMemory", report.videoMemory},
        {"rendererVersion", report.rendererVersion},
        {"shadingLanguageVersion", report.shadingLanguageVersion},
        {"textureUnits", report.textureUnits},
        {"videoCaps", norvo::app::capabilityBits(report)},
        {"extensionCount", run.mRenderer.mExtensionCount},
    };
    for (const auto& [key, value] : numbers) {
        // Asserted, not just expected, because at() throws on a missing key; this way the failure
        // names the key.
        ASSERT_EQ(object.mObject.count(key), 1u) << key;
        EXPECT_EQ(object.mObject.at(key).mKind, JsonValue::Number) << key;
        EXPECT_EQ(object.mObject.at(key).mNumber, value) << key;
    }
    // The software verdict is written out as false, matching the "no" in the text summary.
    const std::pair<const char*, bool> flags[] = {
        {"hasOpenGl14", report.hasOpenGl14},
        {"hasS3tcCompression", report.hasS3tcCompression},
        {"hasFloatTextures", report.hasFloatTextures},
        {"softwareRenderer", false},
    };
    for (const auto& [key, value] : flags) {
        ASSERT_EQ(object.mObject.count(key), 1u) << key;
        EXPECT_EQ(object.mObject.at(key).mKind, JsonValue::Bool) << key;
        EXPECT_EQ(object.mObject.at(key).mBool, value) << key;
    }
    const std::pair<const char*, std::string> texts[] = {
        {"cpuName", report.cpuName},
        {"osVersion", report.osVersion},
        {"gpuDescription", report.gpuDescription},
        {"driverVersion", "30.15.21.4660"},
        {"glVendor", run.mRenderer.mVendor},
        // The code-page byte reads back as the character of that number.
        {"glRenderer", "Board\x1b[2J X\xc2\xae"},
        {"glVersion", run.mRenderer.mVersion},
        {"applicationId", "31337"},
        {"url", run.mUrl},
    };
    for (const auto& [key, value] : texts) {
        ASSERT_EQ(object.mObject.count(key), 1u) << key;
        EXPECT_EQ(object.mObject.at(key).mKind, JsonValue::String) << key;
        EXPECT_EQ(object.mObject.at(key).mString, value) << key;
    }
    // The key must be present even when nothing failed, with null as its value.
    ASSERT_EQ(object.mObject.count("fallbackReason"), 1u);
    EXPECT_EQ(object.mObject.at("fallbackReason").mKind, JsonValue::Null);
    // Every fact has its source, and nothing else is there.
    const JsonValue& sources = object.mObject.at("sources");
    ASSERT_EQ(sources.mKind, JsonValue::Object);
    // The two extra keys are url and sources itself, which have no source: 27 facts plus 2 make
    // 29.
    EXPECT_EQ(object.mObject.size(), sources.mObject.size() + 2);
    // Together with the count above, this catches a source entry whose key matches no fact.
    for (const std::string& key : sources.mOrder) {
        EXPECT_EQ(object.mObject.count(key), 1u) << key;
    }
    // Video memory is the one graphics fact with a source other than Direct3D or OpenGL, so it
    // would reveal a table filled by group.
    EXPECT_EQ(sources.mObject.at("videoMemory").mString, "DirectDraw");

    // A failed renderer: its texts and verdict are null, the reason is a string.
    const JsonValue failed = norvo::testing::JsonReader::parse(
        norvo::app::jsonSummary(knownRun(true), norvo::app::linuxFactSources()));
    // Null separates "not known" from a real answer; a false softwareRenderer would claim that the
    // renderer had been examined.
    for (const char* key : {"glVendor", "glRenderer", "glVersion", "softwareRenderer"}) {
        EXPECT_EQ(failed.mObject.at(key).mKind, JsonValue::Null) << key;
    }
    // Parsing restores the real newline and tab, where the text summary shows them escaped.
    EXPECT_EQ(failed.mObject.at("fallbackReason").mString,
              "RenderException: No OpenGL 1.3 or GL_ARB_multitexture\n\tsecond line");
    // The numeric fields do not turn to null on failure; they carry the values from
    // setRendererFallbacks.
    EXPECT_EQ(failed.mObject.at("textureUnits").mNumber, 1u);
    // Shows that the source names follow the table passed in, here the Linux one, and not the run.
    EXPECT_EQ(failed.mObject.at("sources").mObject.at("cpuName").mString, "/proc/cpuinfo");
}

} // namespace
