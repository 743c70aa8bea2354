/*
 * Chooses the base URL for reports: an override that passes a strict syntax check, or else the
 * address compiled into the program. The check peels the text from both ends, first the scheme,
 * then an optional port, and what remains must be a host name or a bracketed IPv6 literal. No name
 * is looked up and no connection is made.
 */
#include "app/ReportServer.h"

#include "core/Escape.h"

#include <cctype>

#ifndef NORVO_DEFAULT_REPORT_URL
#error "NORVO_DEFAULT_REPORT_URL comes from the NORVO_REPORT_URL build option"
#endif

namespace norvo::app {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// DNS limits: labels of 1 to 63 characters, at most 253 characters in all.
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxHostLength = 253;

bool isHostName(std::string_view host) {
    if (host.empty() || host.size() > kMaxHostLength || host.front() == '-' || host.back() == '-') {
        return false;
    }
    std::size_t labelLength = 0;
    for (const char c : host) {
        if (c == '.') {
            // A dot with no character since the last one means an empty label, as in "a..b" or
            // ".a".
            if (labelLength == 0) {
                return false;
            }
            labelLength = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-') {
            if (++labelLength > kMaxLabelLength) {
                return false;
            }
        } else {
            return false;
        }
    }
    // Zero here means the name ended in a dot.
    return labelLength > 0;
}

bool isIpv6Literal(std::string_view host) {
    // The shortest literal is "[::]", four characters.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') {
        return false;
    }
    for (const char c : host.substr(1, host.size() - 2)) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') {
            return false;
        }
    }
    return true;
}

bool isPort(std::string_view port) {
    // Five digits at most keep value at 99999 or below, so the sum cannot overflow before the
    // range test.
    if (port.empty() || port.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (const char c : port) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

} // namespace

const char* defaultReportBaseUrl() {
    return NORVO_DEFAULT_REPORT_URL;
}

bool isValidReportBaseUrl(std::string_view url) {
    std::string_view rest;
    if (startsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else if (startsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    std::string_view host = rest;
    const auto colon = rest.rfind(':');
    const auto bracket = rest.rfind(']');
    // A colon before the closing bracket belongs to the address: "[::1]" has no port, while
    // "[::1]:8080" splits into "[::1]" and "8080". A colon with nothing after it is refused, since
    // isPort rejects empty text.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        if (!isPort(rest.substr(colon + 1))) {
            return false;
        }
        host = rest.substr(0, colon);
    }
    return isHostName(host) || isIpv6Literal(host);
}

std::string reportBaseUrl(const char* overrideValue, logging::Logger& log) {
    // Unset and empty both mean no override, so neither logs an error.
    if (overrideValue == nullptr || *overrideValue == '\0') {
        return defaultReportBaseUrl();
    }
    if (!isValidReportBaseUrl(overrideValue)) {
        log.error("NORVO_REPORT_URL '%s' is not http(s) with a host and no path; using '%s'",
                  core::escapeControls(overrideValue).c_str(), defaultReportBaseUrl());
        return defaultReportBaseUrl();
    }
    return overrideValue;
}

} // namespace norvo::app
