// The Linux opener, run for real with small opener scripts.
#if defined(__linux__)

#include "os/linux/LinuxShell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using norvo::os::linux_backend::LinuxShell;
using norvo::os::linux_backend::openerPrograms;
using ::testing::ElementsAre;

// A URL a shell would mangle: separators, quotes, substitutions.
const std::string kUrl = "https://check.example?a=1&b=$(touch pwned)&c='x' \"y\";z";

// Runs LinuxShell against small scripts in a private directory, chosen through the BROWSER
// variable. That variable belongs to the whole process, so it is saved on construction and put
// back on destruction.
class LinuxOpener : public ::testing::Test {
protected:
    LinuxOpener() {
        std::string pattern = (fs::temp_directory_path() / "norvo-shell-XXXXXX").string();
        mDir = mkdtemp(pattern.data());
        const char* browser = std::getenv("BROWSER");
        // The text is copied because a later setenv may invalidate the pointer from getenv. The
        // optional keeps an unset variable apart from an empty one.
        mSavedBrowser = browser != nullptr ? std::optional<std::string>(browser) : std::nullopt;
        // Records the argument count and the first argument on separate lines, so a URL split into
        // words would show as a count other than 1.
        mRecorder = script("recorder", "printf '%s\\n' \"$#\" \"$1\" > '" + mDir + "/opened'\n");
        mFailing = script("failing", "exit 3\n");
        // Writes where the checker's own output would be, then succeeds.
        mChatty = script("chatty", "echo chatty-out; echo chatty-err >&2; exit 0\n");
        // Never finishes within the verdict time, like a hung opener or a
        // browser started directly; leaves its pid for the clean-up.
        mSleeper = script("sleeper", "echo $$ > '" + mDir + "/sleeper.pid'\nexec sleep 30\n");
    }
    ~LinuxOpener() override {
        if (mSavedBrowser) {
            setenv("BROWSER", mSavedBrowser->c_str(), 1);
        } else {
            unsetenv("BROWSER");
        }
        std::ifstream pidFile(mDir + "/sleeper.pid");
        pid_t sleeper = 0;
        // The pid file exists only if the sleeper ran. Its script uses exec, so the pid it wrote
        // is that of the sleep itself. Zero must be excluded because kill would then signal the
        // test's own process group.
        if (pidFile >> sleeper && sleeper > 0) {
            kill(sleeper, SIGKILL);
        }
        fs::remove_all(mDir);
    }

    std::string script(const std::string& name, const std::string& body) {
        const std::string path = mDir + "/" + name;
        // The temporary stream closes at the end of this statement. That matters because Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }
    // Gives an empty text if the recorder never ran.
    std::string opened() const {
        std::ifstream file(mDir + "/opened");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    bool openWithBrowser(const std::string& browser, std::string& printed,
                         std::chrono::milliseconds verdictTime = LinuxShell::kDefaultVerdictTime) {
        std::string errors;
        return openWithBrowser(browser, printed, errors, verdictTime);
    }
    bool openWithBrowser(const std::string& browser, std::string& printed, std::string& errors,
                         std::chrono::milliseconds verdictTime = LinuxShell::kDefaultVerdictTime) {
        setenv("BROWSER", browser.c_str(), 1);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // GoogleTest's capture redirects the file descriptors, so output from a child process that
        // inherited them would be caught along with the checker's own.
        const bool ok = LinuxShell(verdictTime).openUrl(kUrl);
        // Both captures have to be ended before the next call, since only one per stream may be
        // active.
        errors = ::testing::internal::GetCapturedStderr();
        printed = ::testing::internal::GetCapturedStdout();
        return ok;
    }

    std::string mDir;
    std::string mRecorder;
    std::string mFailing;
    std::string mChatty;
    std::string mSleeper;
    std::optional<std::string> mSavedBrowser;
};

TEST_F(LinuxOpener, UrlReachesTheOpenerAsOneArgumentUntouched) {
    std::string printed;
    EXPECT_TRUE(openWithBrowser(mRecorder, printed));
    EXPECT_EQ("1\n" + kUrl + "\n", opened());
    EXPECT_EQ("", printed);
    // The command in the URL would create this file in the current directory.
    EXPECT_FALSE(fs::exists("pwned")) << "no shell ever saw the URL";
}

TEST_F(LinuxOpener, BrowserListIsTriedInOrder) {
    std::string printed;
    // The first entry cannot be started and the second exits with 3; both pass the URL on to the
    // next.
    EXPECT_TRUE(openWithBrowser(mDir + "/absent:" + mFailing + ":" + mRecorder, printed));
    EXPECT_EQ("1\n" + kUrl + "\n", opened());
    EXPECT_EQ("", printed);
}

TEST_F(LinuxOpener, UrlIsPrintedWhenNoOpenerTakesIt) {
    std::string printed;
    EXPECT_FALSE(openWithBrowser(mDir + "/absent:" + mFailing, printed));
    EXPECT_EQ(kUrl + "\n", printed);
}

TEST_F(LinuxOpener, OpenerGetsNoHandleToOurOutput) {
    std::string printed;
    std::string errors;
    // The script exits with 0, so the call succeeds while both of its lines go nowhere visible.
    EXPECT_TRUE(openWithBrowser(mChatty, printed, errors));
    EXPECT_EQ("", printed);
    EXPECT_EQ("", errors);
}

TEST_F(LinuxOpener, OpenerStillRunningAtTheDeadlineIsNoSuccess) {
    // The URL is printed, and no later opener is tried: the running one may
    // yet show the page.
    std::string printed;
    // The sleeper runs for 30 s against a limit of 300 ms. The recorder behind it would leave the
    // opened file if it were tried.
    EXPECT_FALSE(openWithBrowser(mSleeper + ":" + mRecorder, printed, std::chrono::milliseconds(300)));
    EXPECT_EQ(kUrl + "\n", printed);
    EXPECT_FALSE(fs::exists(mDir + "/opened"));
}

TEST(LinuxOpenerPrograms, BrowserEntriesElseXdgOpen) {
    EXPECT_THAT(openerPrograms(nullptr), ElementsAre("xdg-open"));
    EXPECT_THAT(openerPrograms(""), ElementsAre("xdg-open"));
    // Empty entries are skipped, and a list with nothing else counts as no list.
    EXPECT_THAT(openerPrograms("::"), ElementsAre("xdg-open"));
    EXPECT_THAT(openerPrograms("firefox"), ElementsAre("firefox"));
    // Only colons separate entries; a space belongs to the path.
    EXPECT_THAT(openerPrograms("/opt/my browser/run:lynx"), ElementsAre("/opt/my browser/run", "lynx"));
}

} // namespace

#endif
