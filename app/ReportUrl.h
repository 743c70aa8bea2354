#pragma once
// The report URL: the base URL, then every fact of the report as a fixed
// sequence of query keys and values.

#include "app/CapabilityReport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace norvo::app {

// 1 for OpenGL 1.4, plus 2 for S3TC, plus 4 for floating-point textures.
std::uint32_t capabilityBits(const CapabilityReport& report);

// Texts keep their spaces and punctuation; only the characters that would
// change the query's structure (&, #, %, +), control characters and bytes
// above 0x7E are percent-encoded.
std::string encodeQueryText(std::string_view text);

// The whole URL, ending in "&func=check&language=es".
std::string buildReportUrl(const CapabilityReport& report, std::string_view applicationId,
                           std::string_view baseUrl);

} // namespace norvo::app
