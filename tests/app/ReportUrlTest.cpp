/*
 * Checks the URL that buildReportUrl() makes from a CapabilityReport, an application ID and a base
 * URL: key order, number format, capability bits and the escaping of texts. knownReport() supplies
 * a filled report, which several tests change in a few fields before building. Other tests start
 * from a default report, so that only the fields they set differ from it.
 */
#include "app/ReportUrl.h"

#include "app/CapabilityProbe.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>

namespace {

using norvo::app::buildReportUrl;
using norvo::app::CapabilityReport;
using norvo::app::encodeQueryText;

// The IDs appear in decimal in the URL: 0x10DE as 4318, 0x0402 as 1026, 0x8086 as 32902. The two
// spaces in osVersion must survive too.
CapabilityReport knownReport() {
    CapabilityReport report;
    report.gpuVendorId = 0x10DE;
    report.gpuDeviceId = 0x0402;
    report.cpuVendorId = 0x8086;
    report.cpuName = "Intel(R) Core(TM)2 Duo CPU E8400 @ 3.00GHz";
    report.osVersion = "Microsoft Windows 7  Service Pack 1 (build 7601), 64-bit";
    report.cpuCount = 2;
    report.videoMemory = 536870912;
    report.cpuSpeed = 2992;
    report.systemMemory = 4094;
    report.textureUnits = 4;
    report.gpuDescription = "NVIDIA GeForce 8600 GT";
    report.hasS3tcCompression = true;
    report.hasFloatTextures = true;
    report.hasOpenGl14 = true;
    report.shadingLanguageVersion = 276;
    // The URL has the high half first, then a point and the low half, each as one plain number:
    // 0x00080011 is 524305 and 0x000C1A38 is 793144.
    report.driverVersionLow = 0x000C1A38;
    report.driverVersionHigh = 0x00080011;
    report.rendererVersion = 513;
    return report;
}

TEST(ReportUrl, EveryKeyInOrderWithPlainDecimals) {
    EXPECT_EQ("https://check.example.com"
              "?cpuSpeed=2992&sysMem=4094&gCardVendor0=4318&gCardDeviceId0=1026"
              "&gCardDescription0=NVIDIA GeForce 8600 GT&gCardDriverVersion0=524305.793144"
              "&gCardMemory0=536870912&gCardTextureUnits0=4&gCardPSVersion0=276&gRendererVersion=513"
              "&gCardVideoCaps0=7&cpuVendorId=32902&cpuName=Intel(R) Core(TM)2 Duo CPU E8400 @ 3.00GHz"
              "&cpuNumber=2&osVersion=Microsoft Windows 7  Service Pack 1 (build 7601), 64-bit"
              "&applicationId=4711&func=check&language=es",
              buildReportUrl(knownReport(), "4711", "https://check.example.com"));
}

TEST(ReportUrl, NumbersUseTheFull32Bits) {
    CapabilityReport report = knownReport();
    report.videoMemory = 0xFFFFFFFF;
    report.cpuSpeed = 1234567;
    const std::string url = buildReportUrl(report, "0", "http://h");
    // The largest 32-bit value would come out as -1 if it passed through a signed int. The & on
    // both sides makes the search match the whole number.
    EXPECT_NE(std::string::npos, url.find("&gCardMemory0=4294967295&")) << url;
    EXPECT_EQ(0u, url.find("http://h?cpuSpeed=1234567&")) << url;
}

// A locale that groups digits (1.234.567) must not reach the numbers,
// neither through the C library's locale nor through the C++ global one.
TEST(ReportUrl, NumbersIgnoreAGroupingLocale) {
#if defined(_WIN32)
    constexpr const char* kCName = "German_Germany.1252";
#else
    constexpr const char* kCName = "de_DE.UTF-8";
#endif
    CapabilityReport report = knownReport();
    report.videoMemory = 0xFFFFFFFF;
    report.cpuSpeed = 1234567;
    // Must be built before the locale changes, as it is the reference for the comparison at the
    // end.
    const std::string classic = buildReportUrl(report, "0", "http://h");

    // A destructor, because GTEST_SKIP and a failed ASSERT return early; later tests in the
    // process must not inherit the German locale.
    struct Restore {
        ~Restore() {
            std::setlocale(LC_ALL, "C");
            std::locale::global(std::locale::classic());
        }
    } restore;
    if (std::setlocale(LC_ALL, kCName) == nullptr) {
        GTEST_SKIP() << "locale " << kCName << " is not installed (tools/install-deps.sh generates it)";
    }
    bool cppLocale = false;
    try {
        std::locale::global(std::locale(kCName));
        cppLocale = true;
    } catch (const std::runtime_error&) {
        // MinGW's library knows only the "C" locale; the C one is still set.
    }
#if !defined(_WIN32)
    // Without this check a missing C++ locale would go unnoticed and only the C half would be
    // tested.
    ASSERT_TRUE(cppLocale) << "the C library has " << kCName << " but the C++ library cannot make it";
#endif
    EXPECT_EQ(classic, buildReportUrl(report, "0", "http://h")) << (cppLocale ? "C and C++ locales" : "C locale");
}

// OpenGL 1.4 counts 1, S3TC 2 and float textures 4, and the bits add up: the first two together
// give 3, all three 7.
TEST(ReportUrl, CapabilityBits) {
    const struct {
        bool mGl14;
        bool mS3tc;
        bool mFloat;
        std::uint32_t mBits;
    } cases[] = {{false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2},
                 {false, false, true, 4},  {true, true, false, 3},  {true, true, true, 7}};
    for (const auto& caps : cases) {
        CapabilityReport report;
        report.hasOpenGl14 = caps.mGl14;
        report.hasS3tcCompression = caps.mS3tc;
        report.hasFloatTextures = caps.mFloat;
        EXPECT_EQ(caps.mBits, norvo::app::capabilityBits(report));
        EXPECT_NE(std::string::npos,
                  buildReportUrl(report, "0", "http://h").find("&gCardVideoCaps0=" + std::to_string(caps.mBits) + "&"));
    }
}

// The report is filled first, so the fallbacks must overwrite real values: 4 texture units become
// 1, and 276, 513 and capability bits 7 become 0. An empty application ID keeps its key.
TEST(ReportUrl, FailedRendererStillGivesACompleteUrl) {
    CapabilityReport report = knownReport();
    norvo::app::setRendererFallbacks(report);
    const std::string url = buildReportUrl(report, "", "http://h");
    EXPECT_NE(std::string::npos,
              url.find("&gCardTextureUnits0=1&gCardPSVersion0=0&gRendererVersion=0&gCardVideoCaps0=0&"));
    EXPECT_NE(std::string::npos, url.find("&applicationId=&func=check&language=es"));
    // 23 is the length of "&func=check&language=es", so these two keys end the URL.
    EXPECT_EQ(url.size() - 23, url.rfind("&func=check&language=es"));
}

// Escaped are &, #, %, +, control characters, DEL and bytes from 0x80 up, as % and two uppercase
// hex digits. Spaces, = and ? stay, as they do not end a value. The literal "Mus\xc3\xa9" "e" is
// split because the hex escape would otherwise swallow the e.
TEST(ReportUrl, TextsKeepPunctuationButNotTheQuerysStructure) {
    const struct {
        const char* mText;
        const char* mEncoded;
    } cases[] = {
        {"ATI Radeon X1950 Pro (Omega 3.8.442) [PCI-E] @ 1/2, 100: ok!", "ATI Radeon X1950 Pro (Omega 3.8.442) [PCI-E] @ 1/2, 100: ok!"},
        {"Radeon X & Y", "Radeon X %26 Y"},
        {"GPU #1", "GPU %231"},
        {"100% fast", "100%25 fast"},
        {"C++ Card", "C%2B%2B Card"},
        {"a=b?c", "a=b?c"},
        {"tab\there\r\n", "tab%09here%0D%0A"},
        {"del\x7f", "del%7F"},
        {"Mus\xc3\xa9" "e", "Mus%C3%A9e"},
        {"", ""},
    };
    for (const auto& text : cases) {
        EXPECT_EQ(text.mEncoded, encodeQueryText(text.mText)) << text.mText;
    }
    CapabilityReport report;
    report.gpuDescription = "Radeon X & Y";
    report.cpuName = "#1";
    report.osVersion = "50%";
    // The application ID is escaped like the report's texts, and a default report gives driver
    // version 0.0 and cpuNumber 0.
    const std::string url = buildReportUrl(report, "a&b", "http://h");
    EXPECT_NE(std::string::npos, url.find("&gCardDescription0=Radeon X %26 Y&gCardDriverVersion0=0.0&"));
    EXPECT_NE(std::string::npos, url.find("&cpuName=%231&cpuNumber=0&osVersion=50%25&applicationId=a%26b&func="));
}

} // namespace
