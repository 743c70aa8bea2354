/*
 * Turns a capability report into one URL by walking a table that pairs each query key with a
 * function that formats its value. Numbers are written as plain decimals and free texts go through
 * encodeQueryText, so a value cannot add or end a parameter. The application id and a fixed tail
 * follow the table.
 */
#include "app/ReportUrl.h"

#include <charconv>
#include <cstring>

namespace norvo::app {

namespace {

// Unsigned 32-bit decimal, independent of any locale.
std::string decimal(std::uint32_t value) {
    // A 32-bit value needs at most 10 digits, so to_chars cannot run out of room. It writes no
    // terminator, hence the string built up to result.ptr.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

using ValueOf = std::string (*)(const CapabilityReport&);

// mKey holds its own separator and equals sign. Only the first entry starts with '?', so
// reordering the table must keep it in front.
struct UrlPiece {
    const char* mKey;
    ValueOf mValue;
};

// The order the report server reads them in.
const UrlPiece kPieces[] = {
    {"?cpuSpeed=", [](const CapabilityReport& r) { return decimal(r.cpuSpeed); }},
    {"&sysMem=", [](const CapabilityReport& r) { return decimal(r.systemMemory); }},
    {"&gCardVendor0=", [](const CapabilityReport& r) { return decimal(r.gpuVendorId); }},
    {"&gCardDeviceId0=", [](const CapabilityReport& r) { return decimal(r.gpuDeviceId); }},
    {"&gCardDescription0=", [](const CapabilityReport& r) { return encodeQueryText(r.gpuDescription); }},
    {"&gCardDriverVersion0=",
     [](const CapabilityReport& r) { return decimal(r.driverVersionHigh) + "." + decimal(r.driverVersionLow); }},
    {"&gCardMemory0=", [](const CapabilityReport& r) { return decimal(r.videoMemory); }},
    {"&gCardTextureUnits0=", [](const CapabilityReport& r) { return decimal(r.textureUnits); }},
    {"&gCardPSVersion0=", [](const CapabilityReport& r) { return decimal(r.shadingLanguageVersion); }},
    {"&gRendererVersion=", [](const CapabilityReport& r) { return decimal(r.rendererVersion); }},
    {"&gCardVideoCaps0=", [](const CapabilityReport& r) { return decimal(capabilityBits(r)); }},
    {"&cpuVendorId=", [](const CapabilityReport& r) { return decimal(r.cpuVendorId); }},
    {"&cpuName=", [](const CapabilityReport& r) { return encodeQueryText(r.cpuName); }},
    {"&cpuNumber=", [](const CapabilityReport& r) { return decimal(r.cpuCount); }},
    {"&osVersion=", [](const CapabilityReport& r) { return encodeQueryText(r.osVersion); }},
};

} // namespace

// The flags are independent bits: OpenGL 1.4 and float textures without S3TC give 1 | 4 = 5.
std::uint32_t capabilityBits(const CapabilityReport& report) {
    return (report.hasOpenGl14 ? 1u : 0u) | (report.hasS3tcCompression ? 2u : 0u) |
           (report.hasFloatTextures ? 4u : 0u);
}

std::string encodeQueryText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char character : text) {
        // Plain char may be signed; without this, bytes above 0x7F could be negative and break the
        // range test and the table index.
        const auto byte = static_cast<unsigned char>(character);
        // strchr also finds the terminating zero, but a zero byte is already caught by the first
        // test. For example, '+' (0x2B) becomes "%2B".
        if (byte < 0x20 || byte > 0x7E || std::strchr("&#%+", character) != nullptr) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += character;
        }
    }
    return encoded;
}

std::string buildReportUrl(const CapabilityReport& report, std::string_view applicationId,
                           std::string_view baseUrl) {
    std::string url(baseUrl);
    for (const UrlPiece& piece : kPieces) {
        url += piece.mKey;
        url += piece.mValue(report);
    }
    url += "&applicationId=";
    url += encodeQueryText(applicationId);
    url += "&func=check&language=es";
    return url;
}

} // namespace norvo::app
