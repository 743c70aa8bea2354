#include "renderer/PackedVersion.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace norvo::renderer {

namespace {
constexpr std::size_t kMaxPieceLength = 7;
}

PackedVersion parseVersion(const char* text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    PackedVersion version = 0;
    const char* rest = text;
    for (int byte = 0; byte < 4; ++byte) {
        const char* separator = std::strchr(rest, '.');
        if (separator == nullptr) {
            separator = std::strchr(rest, ' ');
        }
        const bool atEnd = separator == nullptr;
        if (atEnd) {
            separator = rest + std::strlen(rest);
        }
        std::size_t length = static_cast<std::size_t>(separator - rest);
        bool stop = atEnd;
        if (length > kMaxPieceLength) {
            // The dot found lies in the vendor's text after the number. Release
            // and build numbers are simply dropped then, but major and minor
            // are kept from before the blank: "4.5 (Compatibility Profile)
            // Mesa 22.3.6" is version 4.5, not 4.0.
            const char* blank = std::strchr(rest, ' ');
            if (byte > 1 || blank == nullptr || blank >= separator ||
                static_cast<std::size_t>(blank - rest) > kMaxPieceLength) {
                break;
            }
            length = static_cast<std::size_t>(blank - rest);
            stop = true;
        }
        const std::string piece(rest, length);
        version |= static_cast<PackedVersion>(static_cast<std::uint8_t>(std::atoi(piece.c_str()))) << (24 - 8 * byte);
        if (stop) {
            break;
        }
        rest = separator + 1;
    }
    return version;
}

} // namespace norvo::renderer
