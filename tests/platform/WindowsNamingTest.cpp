/*
 * Checks how buildWindowsName turns version facts into a readable Windows name. Most of the work
 * is in a table: nt() and nonNt() build the facts for a row, and one test runs the rows in turn,
 * comparing the text or expecting a refusal. The function appends to the string it is given, so
 * the table test starts with text already there. A second test covers the cut at 255 characters.
 */
#include "platform/WindowsNaming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using norvo::platform::buildWindowsName;
using norvo::platform::WindowsVersionFacts;

// These follow the numbers Windows itself reports for product type and processor architecture.
constexpr std::uint8_t kWorkstation = 1;
constexpr std::uint8_t kServer = 3;
constexpr std::uint32_t kX86 = 0;
constexpr std::uint32_t kIa64 = 6;
constexpr std::uint32_t kAmd64 = 9;

struct NamingCase {
    const char* mLabel;
    WindowsVersionFacts mFacts;
    // None: the naming fails.
    std::optional<std::string> mName;
};

// The defaults describe a system without service pack, suite bits or the R2 mark, so a table row
// spells out just what its name depends on.
WindowsVersionFacts nt(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint8_t product,
                       std::uint32_t architecture, std::string servicePack = {}, std::uint16_t suite = 0,
                       std::int32_t serverR2 = 0) {
    WindowsVersionFacts facts;
    facts.mMajorVersion = major;
    facts.mMinorVersion = minor;
    facts.mBuildNumber = build;
    // Marks the NT family; nonNt() replaces it with 1, and naming then fails.
    facts.mPlatformId = 2;
    facts.mServicePack = std::move(servicePack);
    facts.mSuiteMask = suite;
    facts.mProductType = product;
    facts.mArchitecture = architecture;
    facts.mServerR2 = serverR2;
    return facts;
}

// Starts from nt() and changes the platform id, so a row such as 5.1 differs from a nameable XP in
// its family rather than its version.
WindowsVersionFacts nonNt(std::uint32_t major, std::uint32_t minor) {
    WindowsVersionFacts facts = nt(major, minor, 1998, kWorkstation, kX86);
    facts.mPlatformId = 1;
    return facts;
}

// Where several suite bits are set, the rows fix which one wins. On 32-bit Server 2003, 0x4082
// gives Compute Cluster although the bits for Datacenter (0x0080) and Enterprise (0x0002) are set
// too; 0x0482 gives Datacenter over Enterprise and Web (0x0400); 0x0402 gives Enterprise over Web.
// On 2000, 0x0082 likewise gives Datacenter over Advanced. Expected strings must keep their double
// blanks: in version 6 the product text ends in a blank and the next part begins with one.
const NamingCase kCases[] = {
    // Version 6: product text with its own trailing blank, bitness suffix.
    {"7 SP1 x64", nt(6, 1, 7601, kWorkstation, kAmd64, "Service Pack 1"),
     "Microsoft Windows 7  Service Pack 1 (build 7601), 64-bit"},
    {"Server 2008 R2 SP1", nt(6, 1, 7601, kServer, kAmd64, "Service Pack 1"),
     "Microsoft Windows Server 2008 R2  Service Pack 1 (build 7601), 64-bit"},
    {"Vista x86", nt(6, 0, 6000, kWorkstation, kX86), "Microsoft Windows Vista  (build 6000), 32-bit"},
    {"Server 2008 SP2", nt(6, 0, 6002, kServer, kX86, "Service Pack 2"),
     "Microsoft Windows Server 2008  Service Pack 2 (build 6002), 32-bit"},
    {"6.1 on Itanium has no bitness", nt(6, 1, 7600, kServer, kIa64),
     "Microsoft Windows Server 2008 R2  (build 7600)"},
    {"6.2 has no product text", nt(6, 2, 9200, kWorkstation, kAmd64), "Microsoft  (build 9200), 64-bit"},
    {"10.0 has no product text", nt(10, 0, 19045, kWorkstation, kX86), "Microsoft  (build 19045), 32-bit"},
    // Version 5.1 and 5.0.
    {"XP SP3", nt(5, 1, 2600, kWorkstation, kX86, "Service Pack 3"),
     "Microsoft Windows XP Professional Service Pack 3 (build 2600)"},
    {"XP Home", nt(5, 1, 2600, kWorkstation, kX86, "Service Pack 2", 0x0200),
     "Microsoft Windows XP Home Edition Service Pack 2 (build 2600)"},
    {"2000 Professional", nt(5, 0, 2195, kWorkstation, kX86, "Service Pack 4"),
     "Microsoft Windows 2000 Professional Service Pack 4 (build 2195)"},
    {"2000 Datacenter", nt(5, 0, 2195, kServer, kX86, {}, 0x0082),
     "Microsoft Windows 2000 Datacenter Server (build 2195)"},
    {"2000 Advanced", nt(5, 0, 2195, kServer, kX86, {}, 0x0002),
     "Microsoft Windows 2000 Advanced Server (build 2195)"},
    {"2000 Server", nt(5, 0, 2195, kServer, kX86), "Microsoft Windows 2000 Server (build 2195)"},
    // Version 5.2: product, then the server edition by architecture and suite.
    {"XP x64", nt(5, 2, 3790, kWorkstation, kAmd64, "Service Pack 2"),
     "Microsoft Windows XP Professional x64 Edition Service Pack 2 (build 3790)"},
    {"2003 R2 Enterprise", nt(5, 2, 3790, kServer, kX86, "Service Pack 2", 0x0002, 1),
     "Microsoft Windows Server 2003 R2, Enterprise Edition Service Pack 2 (build 3790)"},
    {"R2 metric wins over storage", nt(5, 2, 3790, kServer, kX86, {}, 0x2000, 1),
     "Microsoft Windows Server 2003 R2, Standard Edition (build 3790)"},
    {"Storage Server", nt(5, 2, 3790, kServer, kX86, {}, 0x2000),
     "Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
    {"2003 Compute Cluster", nt(5, 2, 3790, kServer, kX86, {}, 0x4082),
     "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
    {"2003 Datacenter", nt(5, 2, 3790, kServer, kX86, {}, 0x0482),
     "Microsoft Windows Server 2003, Datacenter Edition (build 3790)"},
    {"2003 Enterprise", nt(5, 2, 3790, kServer, kX86, {}, 0x0402),
     "Microsoft Windows Server 2003, Enterprise Edition (build 3790)"},
    {"2003 Web", nt(5, 2, 3790, kServer, kX86, {}, 0x0400),
     "Microsoft Windows Server 2003, Web Edition (build 3790)"},
    {"2003 Standard", nt(5, 2, 3790, kServer, kX86), "Microsoft Windows Server 2003, Standard Edition (build 3790)"},
    {"2003 x64 Datacenter", nt(5, 2, 3790, kServer, kAmd64, {}, 0x0082),
     "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)"},
    {"2003 x64 Enterprise", nt(5, 2, 3790, kServer, kAmd64, {}, 0x0002),
     "Microsoft Windows Server 2003, Enterprise x64 Edition (build 3790)"},
    {"2003 x64 Standard", nt(5, 2, 3790, kServer, kAmd64),
     "Microsoft Windows Server 2003, Standard x64 Edition (build 3790)"},
    {"2003 Itanium Datacenter", nt(5, 2, 3790, kServer, kIa64, {}, 0x0082),
     "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
    {"2003 Itanium Enterprise", nt(5, 2, 3790, kServer, kIa64, {}, 0x0002),
     "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790)"},
    {"2003 Itanium without edition", nt(5, 2, 3790, kServer, kIa64), "Microsoft Windows Server 2003,  (build 3790)"},
    // Outside the table.
    {"NT 4.0", nt(4, 0, 1381, kWorkstation, kX86, "Service Pack 6"), std::nullopt},
    {"Windows 98", nonNt(4, 10), std::nullopt},
    {"not NT, yet version 5", nonNt(5, 1), std::nullopt},
};

TEST(WindowsNaming, DecisionTable) {
    for (const NamingCase& naming : kCases) {
        // Text already present tells appending from overwriting: a success must give "kept"
        // followed by the name.
        std::string name = "kept";
        const bool named = buildWindowsName(naming.mFacts, name);
        // A row without a name expects a refusal. The checks are non-fatal and carry the label, so
        // one bad row does not hide the others.
        if (naming.mName) {
            EXPECT_TRUE(named) << naming.mLabel;
            EXPECT_EQ("kept" + *naming.mName, name) << naming.mLabel;
        } else {
            EXPECT_FALSE(named) << naming.mLabel;
            EXPECT_EQ("kept", name) << naming.mLabel << ": a failure leaves the buffer unchanged";
        }
    }
}

TEST(WindowsNaming, NameIsCutAt255Characters) {
    // Long enough to pass the limit on its own, so the cut falls inside the service pack and the
    // build number and bitness are lost.
    const std::string servicePack(300, 'x');
    std::string name;
    ASSERT_TRUE(buildWindowsName(nt(6, 1, 7601, kWorkstation, kAmd64, servicePack), name));
    ASSERT_EQ(255u, name.size());
    // The text before the service pack is 21 characters, both blanks after the 7 included, which
    // leaves 255 - 21 = 234 of the 300 letters.
    EXPECT_EQ("Microsoft Windows 7  " + std::string(255 - 21, 'x'), name);
}

} // namespace
