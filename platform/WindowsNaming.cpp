/*
 * Composes the display name of an NT-family Windows system by appending pieces to one
 * length-limited string. buildWindowsName sets the order: maker, product, service pack, build
 * number and, from version 6 on, the bitness. The product follows from the major and minor
 * version, and for Windows 2000 and Server 2003 the edition is picked by matching suite bits
 * against ordered rows. Each piece passes through appendBounded, so an overlong name is cut
 * instead of growing past its limit.
 */
#include "platform/WindowsNaming.h"

#include "core/Format.h"

#include <initializer_list>

namespace norvo::platform {

namespace {

// One edition choice: the first row whose suite bit is set wins.
struct EditionRow {
    std::uint16_t mSuiteBit;
    const char* mText;
};

// Row order is priority, because a mask can hold several bits: with the last Server 2003 table,
// 0x0082 matches both the datacenter and the enterprise bit and yields "Datacenter Edition".
// Putting the enterprise row first would change that result.
const char* chooseEdition(std::uint16_t suiteMask, std::initializer_list<EditionRow> rows, const char* otherwise) {
    for (const EditionRow& row : rows) {
        if ((suiteMask & row.mSuiteBit) != 0) {
            return row.mText;
        }
    }
    return otherwise;
}

const char* server2003Edition(const WindowsVersionFacts& facts) {
    switch (facts.mArchitecture) {
    case kArchitectureIa64:
        return chooseEdition(facts.mSuiteMask,
                             {{SUITE_DATACENTER, "Datacenter Edition for Itanium-based Systems"},
                              {SUITE_ENTERPRISE, "Enterprise Edition for Itanium-based Systems"}},
                             "");
    case kArchitectureAmd64:
        return chooseEdition(facts.mSuiteMask,
                             {{SUITE_DATACENTER, "Datacenter x64 Edition"},
                              {SUITE_ENTERPRISE, "Enterprise x64 Edition"}},
                             "Standard x64 Edition");
    default:
        return chooseEdition(facts.mSuiteMask,
                             {{SUITE_COMPUTE_SERVER, "Compute Cluster Edition"},
                              {SUITE_DATACENTER, "Datacenter Edition"},
                              {SUITE_ENTERPRISE, "Enterprise Edition"},
                              {SUITE_BLADE, "Web Edition"}},
                             "Standard Edition");
    }
}

// Versions without a branch, such as 6.2, add nothing here; the caller still appends the build
// number after them.
void appendProduct(const WindowsVersionFacts& facts, std::string& name) {
    const bool workstation = facts.mProductType == kNtWorkstation;
    if (facts.mMajorVersion == 6) {
        if (facts.mMinorVersion == 0) {
            appendBounded(name, workstation ? "Windows Vista " : "Windows Server 2008 ");
        } else if (facts.mMinorVersion == 1) {
            appendBounded(name, workstation ? "Windows 7 " : "Windows Server 2008 R2 ");
        }
    } else if (facts.mMajorVersion == 5) {
        if (facts.mMinorVersion == 2) {
            // The order settles overlaps: a system with both the R2 flag and the storage bit is
            // named as R2.
            if (facts.mServerR2 != 0) {
                appendBounded(name, "Windows Server 2003 R2, ");
            } else if ((facts.mSuiteMask & SUITE_STORAGE_SERVER) != 0) {
                appendBounded(name, "Windows Storage Server 2003");
            } else if (workstation && facts.mArchitecture == kArchitectureAmd64) {
                appendBounded(name, "Windows XP Professional x64 Edition");
            } else {
                appendBounded(name, "Windows Server 2003, ");
            }
            // XP x64 shares version 5.2 with Server 2003, but its text is already complete, so a
            // workstation gets no server edition.
            if (!workstation) {
                appendBounded(name, server2003Edition(facts));
            }
        } else if (facts.mMinorVersion == 1) {
            appendBounded(name, "Windows XP ");
            appendBounded(name, (facts.mSuiteMask & SUITE_PERSONAL) != 0 ? "Home Edition" : "Professional");
        } else if (facts.mMinorVersion == 0) {
            appendBounded(name, "Windows 2000 ");
            appendBounded(name, workstation ? "Professional"
                                            : chooseEdition(facts.mSuiteMask,
                                                            {{SUITE_DATACENTER, "Datacenter Server"},
                                                             {SUITE_ENTERPRISE, "Advanced Server"}},
                                                            "Server"));
        }
    }
}

} // namespace

void appendBounded(std::string& name, const std::string& text, std::size_t capacity) {
    // Returning here also keeps the unsigned subtraction below from wrapping. With capacity 256, a
    // name of 250 characters takes 5 more, and one of 255 takes none.
    if (name.size() + 1 >= capacity) {
        return;
    }
    name.append(text, 0, capacity - 1 - name.size());
}

bool buildWindowsName(const WindowsVersionFacts& facts, std::string& name) {
    // Tested before the first append, which is what leaves name unchanged on failure.
    if (facts.mPlatformId != kPlatformWin32Nt || facts.mMajorVersion <= 4) {
        return false;
    }
    // Text already in name is kept in front and uses up part of the limit.
    appendBounded(name, "Microsoft ");
    appendProduct(facts, name);
    if (!facts.mServicePack.empty()) {
        appendBounded(name, " ");
        appendBounded(name, facts.mServicePack);
    }
    appendBounded(name, core::format(" (build %u)", facts.mBuildNumber));
    // Version 5 names end at the build number: XP Professional with "Service Pack 3" and build
    // 2600 gives "Microsoft Windows XP Professional Service Pack 3 (build 2600)".
    if (facts.mMajorVersion >= 6) {
        if (facts.mArchitecture == kArchitectureAmd64) {
            appendBounded(name, ", 64-bit");
        } else if (facts.mArchitecture == kArchitectureIntel) {
            appendBounded(name, ", 32-bit");
        }
    }
    return true;
}

} // namespace norvo::platform
