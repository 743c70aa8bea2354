/*
 * Keeps one running total of texture bytes for the process and checks it against a limit that is
 * looked up afresh on each query, so a changed renderer setting counts at once. Callers pair
 * reserve with a release of the same size; the environment value is parsed once, when the
 * singleton is built.
 */
#include "renderer/TextureBudget.h"

#include "core/Logger.h"
#include "renderer/Renderer.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace norvo::renderer {

TextureBudget::TextureBudget() {
    const char* value = std::getenv(kEnvironmentVariable);
    mEnvironmentLimit = parseMegabytes(value);
    if (value != nullptr && mEnvironmentLimit == 0) {
        logging::engineLog().warning("%s is not a number of MiB above 0: the texture budget stays %llu MiB",
                                     kEnvironmentVariable, static_cast<unsigned long long>(kDefaultBytes >> 20));
    }
}

TextureBudget& TextureBudget::instance() {
    static TextureBudget budget;
    return budget;
}

std::uint64_t TextureBudget::parseMegabytes(const char* value) {
    if (value == nullptr) {
        return 0;
    }
    const char* end = value + std::strlen(value);
    std::uint64_t megabytes = 0;
    // The whole string must be digits: "64" gives 67108864 bytes, while "64MB", " 64" and an empty
    // value give 0.
    const auto [last, error] = std::from_chars(value, end, megabytes);
    // More than 2^40 MiB would overflow the byte count.
    if (error != std::errc() || last != end || megabytes == 0 || megabytes > (1ull << 40)) {
        return 0;
    }
    return megabytes << 20;
}

std::uint64_t TextureBudget::limit() const {
    if (const Renderer* renderer = Renderer::peekInstance()) {
        if (renderer->getSettings().mTextureBudget != 0) {
            return renderer->getSettings().mTextureBudget;
        }
    }
    return mEnvironmentLimit != 0 ? mEnvironmentLimit : kDefaultBytes;
}

std::uint64_t TextureBudget::remaining(std::uint64_t others) const {
    const std::uint64_t all = limit();
    const std::uint64_t taken = mUsed + others;
    // A sum below mUsed means the addition wrapped, which counts as full. With a 512 MiB limit,
    // 500 used and 20 elsewhere leave 0.
    return taken >= all || taken < mUsed ? 0 : all - taken;
}

bool TextureBudget::reserve(std::uint64_t bytes) {
    if (bytes > remaining()) {
        return false;
    }
    mUsed += bytes;
    return true;
}

void TextureBudget::release(std::uint64_t bytes) {
    mUsed = bytes > mUsed ? 0 : mUsed - bytes;
}

} // namespace norvo::renderer
