/*
 * Checks which strings isValidReportBaseUrl() accepts as a base URL, and that reportBaseUrl()
 * returns the given value when it is valid and defaultReportBaseUrl() otherwise. The second test
 * logs into a FakeSystem, so the returned URL and the exact log text are compared side by side.
 */
#include "app/ReportServer.h"

#include "fakes/FakeSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using norvo::app::defaultReportBaseUrl;
using norvo::app::isValidReportBaseUrl;
using norvo::app::reportBaseUrl;

// Even a bare trailing slash is refused, as is a user part, since the real host is what follows
// the @. Ports 0 and 65536 lie outside the range, and a colon needs a port after it.
TEST(ReportServer, OnlySchemeAndHostMakeABaseUrl) {
    // The DNS limits, 63 characters for a label and 253 for the whole name, are tried at the limit
    // and one past it. The port does not count towards the 253.
    const std::string label63(63, 'a');
    // 3 labels of 63 and one of 61, with their dots: 253 characters.
    const std::string host253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    const struct {
        std::string mUrl;
        bool mValid;
    } cases[] = {
        {"https://check.norvo.example", true},
        {"http://localhost", true},
        {"http://localhost:8080", true},
        {"HTTPS://Check.Example", true},
        {"http://192.168.1.20:80", true},
        {"http://[::1]:8080", true},
        {"https://check.example/", false},
        {"https://check.example/report", false},
        {"https://check.example?x=1", false},
        {"https://check.example#top", false},
        {"https://user@check.example", false},
        {"https://good.example@evil.example", false},
        {"ftp://check.example", false},
        {"javascript:alert(1)", false},
        {"check.example", false},
        {"https://", false},
        {"https://:8080", false},
        {"https://check.example:", false},
        {"https://check.example:0", false},
        {"https://check.example:65536", false},
        {"https://check example", false},
        {"https://-check.example", false},
        {"https://check.example\n", false},
        {"https://" + label63 + ".example", true},
        {"https://" + label63 + "a.example", false},
        {"https://check." + label63 + "a", false},
        {"https://" + host253, true},
        {"https://" + host253 + ":8080", true},
        {"https://" + host253 + "c", false},
        {"https://check..example", false},
        {"https://.check.example", false},
        {"https://check.example.", false},
        {"https://a.b", true},
    };
    for (const auto& url : cases) {
        EXPECT_EQ(url.mValid, isValidReportBaseUrl(url.mUrl)) << url.mUrl;
    }
    // 3 * 63 + 61 + 3 dots. With any other length the boundary cases above would prove nothing.
    EXPECT_EQ(253u, host253.size());
    EXPECT_TRUE(isValidReportBaseUrl(defaultReportBaseUrl())) << "the build option is checked when configuring";
}

TEST(ReportServer, EnvironmentOverridesTheDefaultWhenValid) {
    norvo::fakes::FakeSystem sink;
    // The layout writes just level, message and line end, so a whole log line can be compared as
    // "E|...\n".
    logging::Logger log(new logging::SimpleAppender(
                            new logging::SimpleLayout(logging::SimpleLayout::LEVEL | logging::SimpleLayout::MESSAGE |
                                                      logging::SimpleLayout::LINE_END),
                            sink),
                        sink);
    EXPECT_EQ(defaultReportBaseUrl(), reportBaseUrl(nullptr, log));
    EXPECT_EQ(defaultReportBaseUrl(), reportBaseUrl("", log));
    EXPECT_EQ("http://localhost:8080", reportBaseUrl("http://localhost:8080", log));
    // A null, empty or valid value is no error, so the calls so far must have logged nothing.
    EXPECT_EQ("", sink.mDebugOutput);

    EXPECT_EQ(defaultReportBaseUrl(), reportBaseUrl("https://evil.example/phish?", log));
    EXPECT_EQ(std::string("E|NORVO_REPORT_URL 'https://evil.example/phish?' is not http(s) with a host and no "
                          "path; using '") +
                  defaultReportBaseUrl() + "'\n",
              sink.mDebugOutput);

    // A line feed in the variable cannot start a line of its own.
    sink.mDebugOutput.clear();
    // The refused value is quoted in the message with its control bytes as visible text: \n, \r
    // and \x01.
    EXPECT_EQ(defaultReportBaseUrl(), reportBaseUrl("http://x\nE|forged\r\x01", log));
    EXPECT_EQ(std::string("E|NORVO_REPORT_URL 'http://x\\nE|forged\\r\\x01' is not http(s) with a host and no "
                          "path; using '") +
                  defaultReportBaseUrl() + "'\n",
              sink.mDebugOutput);
}

} // namespace
