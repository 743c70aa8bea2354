// Optional system libraries loaded at run time, on the real Win32 backend (on
// Windows, or under Wine). The test command runs the optional-library case a
// second time with d3d9, ddraw and opengl32 disabled and names them in
// NORVO_MISSING_LIBRARIES.
#if defined(_WIN32)

#include "ProbeFixture.h"
#include "os/Adapters.h"
#include "os/GLDriver.h"
#include "os/System.h"
#include "os/win32/Win32Library.h"

#include <gmock/gmock.h>

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using norvo::os::win32::systemErrorText;
using norvo::os::win32::Win32Library;

constexpr unsigned long kModuleNotFound = 126; // ERROR_MOD_NOT_FOUND

// Builds the expected message from the system's own text for the error, so the tests hold whatever
// language Windows or Wine answers in.
std::string notFound(const std::string& name) {
    return "Unable to load " + name + ": " + systemErrorText(kModuleNotFound);
}

TEST(Win32LibraryTest, LoadsTheLibraryAndHandsOutItsExports) {
    // The list names exports that must be present for the library to count as loaded.
    const Win32Library kernel("kernel32.dll", {"GetProcAddress", "lstrlenA"});
    ASSERT_TRUE(kernel.loaded()) << kernel.error();
    EXPECT_EQ("", kernel.error());
    EXPECT_STREQ("kernel32.dll", kernel.name());
    using StringLength = int(__stdcall*)(const char*);
    // The type has to repeat the calling convention: on 32-bit x86 a mismatch with __stdcall would
    // unbalance the stack at the call.
    const auto length = kernel.function<StringLength>("lstrlenA");
    ASSERT_NE(nullptr, length);
    EXPECT_EQ(5, length("norvo"));
    // A name outside the required list can still be looked up, and an unknown one yields null.
    EXPECT_EQ(nullptr, kernel.symbol("NoSuchExportAtAll"));
}

TEST(Win32LibraryTest, MissingLibraryOrExportFailsNamingIt) {
    // If this text were empty, the comparison with notFound() below would prove little.
    ASSERT_NE("", systemErrorText(kModuleNotFound)) << "the system has no text for a missing module";
    const Win32Library missing("norvo-no-such-library.dll", {"Anything"});
    EXPECT_FALSE(missing.loaded());
    EXPECT_EQ(notFound("norvo-no-such-library.dll"), missing.error());
    EXPECT_EQ(nullptr, missing.symbol("Anything"));

    const Win32Library lacking("kernel32.dll", {"GetProcAddress", "NoSuchExportAtAll"});
    EXPECT_FALSE(lacking.loaded());
    EXPECT_EQ("kernel32.dll lacks NoSuchExportAtAll", lacking.error());
    EXPECT_EQ(nullptr, lacking.symbol("GetProcAddress")) << "a library without a required export is not used";
}

// First shows that an ordinary load finds the planted library and that its function runs, then
// that Win32Library reports the same name as not found.
TEST(Win32LibraryTest, LibrariesComeFromTheSystemFolderOnly) {
    // The planted library really is beside the program: the plain search finds it.
    HMODULE planted = LoadLibraryA("norvo-planted.dll");
    ASSERT_NE(nullptr, planted) << "norvo-planted.dll is not beside the test program";
    using Planted = int (*)();
    const auto plantedFunction = reinterpret_cast<Planted>(reinterpret_cast<void*>(GetProcAddress(planted, "norvoPlanted")));
    ASSERT_NE(nullptr, plantedFunction);
    EXPECT_EQ(4711, plantedFunction());
    // Unloaded before the second attempt, because Windows can answer a request for a bare name
    // with a module already in the process.
    FreeLibrary(planted);

    const Win32Library library("norvo-planted.dll", {"norvoPlanted"});
    EXPECT_FALSE(library.loaded());
    EXPECT_EQ(notFound("norvo-planted.dll"), library.error());
}

// The libraries this run's system lacks; none unless the test command says.
bool isMissing(const std::string& name) {
    const char* list = std::getenv("NORVO_MISSING_LIBRARIES");
    std::istringstream stream(list != nullptr ? list : "");
    for (std::string entry; stream >> entry;) {
        if (entry == name) {
            return true;
        }
    }
    return false;
}

using Win32OptionalLibraries = norvo::testing::ProbeFixture;

// Runs the same checks whether or not libraries are disabled: each expectation is derived from
// isMissing(), so with none missing the error lists are empty and the probes must succeed.
TEST_F(Win32OptionalLibraries, EachMissingLibraryFailsOnlyItsOwnProbe) {
    const bool noDirect3d = isMissing("d3d9.dll");
    const bool noDirectDraw = isMissing("ddraw.dll");
    const bool noOpenGL = isMissing("opengl32.dll");

    norvo::os::Adapters& adapters = norvo::os::Adapters::instance();
    std::vector<std::string> errors;
    std::vector<std::string> logged;
    // The order matters, as the whole lists are compared: d3d9 comes before ddraw. OpenGL is left
    // out because its failure is expected from the driver's libraryError() further down, not from
    // the adapters or the probe's log.
    for (const char* name : {"d3d9.dll", "ddraw.dll"}) {
        if (isMissing(name)) {
            errors.push_back(notFound(name));
            logged.push_back("E|" + notFound(name));
        }
    }
    EXPECT_EQ(errors, adapters.libraryErrors());
    EXPECT_EQ(noDirect3d, adapters.enumerate() == nullptr);

    const norvo::platform::PlatformInfo info(norvo::os::System::instance(), adapters, mLog);
    EXPECT_EQ(logged, logLines());
    EXPECT_EQ(noDirect3d, info.mGpuDescription.empty());
    // Video memory needs both libraries, so losing either one leaves it at 0, while the
    // description above depends on Direct3D alone.
    EXPECT_EQ(noDirect3d || noDirectDraw, info.mVideoMemory == 0) << info.mVideoMemory;
    EXPECT_GT(info.mTotalMemory, 0u) << "the other probes still run";
    EXPECT_FALSE(info.mOsVersion.empty());

    norvo::os::GLDriver& driver = norvo::os::GLDriver::instance();
    // Loading comes first, so that the error text and the lookup below reflect its outcome.
    EXPECT_EQ(!noOpenGL, driver.loadLibrary());
    EXPECT_EQ(noOpenGL ? notFound("opengl32.dll") : std::string(), driver.libraryError());
    EXPECT_EQ(noOpenGL, driver.coreProcAddress("glGetString") == nullptr);
}

} // namespace

#endif
