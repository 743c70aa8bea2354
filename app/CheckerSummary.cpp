/*
 * Turns a finished CheckerRun into one ordered list of facts and renders that list as aligned text
 * or as JSON. summaryFacts fills it through FactList, whose helpers build the JSON form and the
 * screen form of a value side by side, so both outputs carry the same facts in the same order.
 * printSummary uses the label, shown value and source; jsonSummary uses the key, JSON value and
 * source. A further fact therefore needs adding only in summaryFacts.
 */
#include "app/CheckerSummary.h"

#include "app/JsonText.h"
#include "app/ReportUrl.h"
#include "app/SoftwareRenderer.h"
#include "core/Escape.h"
#include "core/Format.h"

#include <algorithm>

namespace norvo::app {

namespace {

// Appends to a vector owned by the caller, which must outlive this object. The typed helpers all
// end in add.
class FactList {
public:
    explicit FactList(std::vector<SummaryFact>& facts) : mFacts(facts) {}

    // An empty shown means that the screen gets the same decimal digits as the JSON.
    void number(const char* key, const char* label, std::string_view source, std::uint32_t value,
                std::string shown = {}) {
        std::string json = std::to_string(value);
        add(key, label, source, json, shown.empty() ? json : shown);
    }
    // JSON has no hexadecimal numbers, so it gets the decimal value while the screen gets at least
    // four hex digits: 4660 is written as 4660 and shown as 0x1234.
    void hex(const char* key, const char* label, std::string_view source, std::uint32_t value) {
        number(key, label, source, value, core::format("0x%04X", value));
    }
    void flag(const char* key, const char* label, std::string_view source, bool value) {
        add(key, label, source, value ? "true" : "false", value ? "yes" : "no");
    }
    void text(const char* key, const char* label, std::string_view source, const std::string& value) {
        // An empty text stays an empty string in JSON; only the screen form says "(none)".
        add(key, label, source, jsonString(value), value.empty() ? "(none)" : core::escapeControls(value));
    }
    // A text that is null in JSON and "unknown" on screen when absent.
    void optionalText(const char* key, const char* label, std::string_view source, bool present,
                      const std::string& value, const char* absent) {
        if (present) {
            text(key, label, source, value);
        } else {
            add(key, label, source, "null", absent);
        }
    }
    // json is later written out exactly as given, without quoting, so it must already be a valid
    // JSON value. Texts have to pass through jsonString before they get here.
    void add(const char* key, const char* label, std::string_view source, std::string json, std::string shown) {
        mFacts.push_back({key, label, std::string(source), std::move(json), std::move(shown)});
    }

private:
    std::vector<SummaryFact>& mFacts;
};

// Undoes the major * 256 + minor packing: 513 is shown as 2.1. The fallback value 0 is shown as
// "none".
std::string glVersionShown(std::uint32_t version) {
    return version == 0 ? "none" : core::format("%u.%u", version >> 8, version & 0xFFu);
}

// The minor number is padded to two digits, as shading language versions are written: 1 * 256 + 20
// = 276 is shown as 1.20.
std::string shadingVersionShown(std::uint32_t version) {
    return version == 0 ? "none" : core::format("%u.%02u", version >> 8, version & 0xFFu);
}

} // namespace

std::vector<SummaryFact> summaryFacts(const CheckerRun& run, const FactSources& sources) {
    const CapabilityReport& report = run.mReport;
    const RendererDetails& gl = run.mRenderer;
    std::vector<SummaryFact> facts;
    FactList list(facts);
    list.text("cpuName", "Processor", sources.mProcessor, report.cpuName);
    list.hex("cpuVendorId", "Processor vendor", sources.mProcessor, report.cpuVendorId);
    list.number("cpuSpeed", "Processor clock", sources.mProcessorClock, report.cpuSpeed,
                std::to_string(report.cpuSpeed) + " MHz");
    list.number("cpuCount", "Processors", sources.mProcessorCount, report.cpuCount);
    list.number("systemMemory", "System memory", sources.mMemory, report.systemMemory,
                std::to_string(report.systemMemory) + " MB");
    list.text("osVersion", "Operating system", sources.mOperatingSystem, report.osVersion);
    list.text("gpuDescription", "Graphics adapter", sources.mAdapter, report.gpuDescription);
    list.hex("gpuVendorId", "Adapter vendor", sources.mAdapter, report.gpuVendorId);
    list.hex("gpuDeviceId", "Adapter device", sources.mAdapter, report.gpuDeviceId);
    const std::uint32_t high = report.driverVersionHigh;
    const std::uint32_t low = report.driverVersionLow;
    // Each half carries two 16-bit parts, the more significant one first: high 0x001F000F and low
    // 0x000A0001 give 31.15.10.1.
    const std::string driver = core::format("%u.%u.%u.%u", high >> 16, high & 0xFFFFu, low >> 16, low & 0xFFFFu);
    list.add("driverVersion", "Driver version", sources.mAdapter, jsonString(driver), driver);
    list.number("driverVersionHigh", "Driver version, high half", sources.mAdapter, high);
    list.number("driverVersionLow", "Driver version, low half", sources.mAdapter, low);
    list.number("videoMemory", "Video memory", sources.mVideoMemory, report.videoMemory,
                std::to_string(report.videoMemory) + " bytes");
    // Without an initialised renderer these texts are merely empty. Passing mInitialized keeps
    // "never asked" (null) apart from a driver that answered with an empty text.
    list.optionalText("glVendor", "OpenGL vendor", sources.mRenderer, gl.mInitialized, gl.mVendor, "unknown");
    list.optionalText("glRenderer", "OpenGL renderer", sources.mRenderer, gl.mInitialized, gl.mRenderer, "unknown");
    list.optionalText("glVersion", "OpenGL version text", sources.mRenderer, gl.mInitialized, gl.mVersion,
                      "unknown");
    // The name is judged only when a driver supplied one. flag has no form for an absent value, so
    // the null is added directly.
    if (gl.mInitialized) {
        list.flag("softwareRenderer", "Software renderer", sources.mRenderer, isSoftwareRenderer(gl.mRenderer));
    } else {
        list.add("softwareRenderer", "Software renderer", sources.mRenderer, "null", "unknown");
    }
    list.number("rendererVersion", "OpenGL version", sources.mRenderer, report.rendererVersion,
                glVersionShown(report.rendererVersion));
    list.number("shadingLanguageVersion", "Shading language", sources.mRenderer, report.shadingLanguageVersion,
                shadingVersionShown(report.shadingLanguageVersion));
    list.flag("hasOpenGl14", "OpenGL 1.4 or later", sources.mRenderer, report.hasOpenGl14);
    list.number("textureUnits", "Texture units", sources.mRenderer, report.textureUnits);
    list.flag("hasS3tcCompression", "S3TC compression", sources.mRenderer, report.hasS3tcCompression);
    list.flag("hasFloatTextures", "Float textures", sources.mRenderer, report.hasFloatTextures);
    list.number("videoCaps", "Capability bits", sources.mRenderer, capabilityBits(report));
    list.number("extensionCount", "OpenGL extensions", sources.mRenderer, gl.mExtensionCount);
    // The condition is the reverse of the one above: a reason exists only when initialisation
    // failed, so a successful run gives null and "none".
    list.optionalText("fallbackReason", "Renderer fallbacks", sources.mRenderer, !gl.mInitialized,
                      gl.mFallbackReason, "none");
    list.text("applicationId", "Application id", sources.mApplicationId, run.mApplicationId);
    return facts;
}

std::string printSummary(const CheckerRun& run, const FactSources& sources) {
    const std::vector<SummaryFact> facts = summaryFacts(run, sources);
    // A first pass finds the longest label, so that the second can start the values in one column.
    std::size_t width = 0;
    for (const SummaryFact& fact : facts) {
        width = std::max(width, fact.mLabel.size());
    }
    std::string out;
    for (const SummaryFact& fact : facts) {
        out += fact.mLabel;
        // The longest label gets two spaces and shorter ones more: with a width of 25, the 9
        // characters of "Processor" are followed by 25 + 2 - 9 = 18. The width is never below a
        // label's size, so the unsigned subtraction cannot wrap.
        out.append(width + 2 - fact.mLabel.size(), ' ');
        out += fact.mShown + "  (" + fact.mSource + ")\n";
    }
    out += "\nReport URL (not opened):\n" + core::escapeControls(run.mUrl) + "\n";
    return out;
}

std::string jsonSummary(const CheckerRun& run, const FactSources& sources) {
    const std::vector<SummaryFact> facts = summaryFacts(run, sources);
    std::string out = "{\n";
    for (const SummaryFact& fact : facts) {
        // Every fact can end in a comma because "url" and "sources" follow.
        out += "  " + jsonString(fact.mKey) + ": " + fact.mJson + ",\n";
    }
    out += "  \"url\": " + jsonString(run.mUrl) + ",\n  \"sources\": {";
    // Written before each entry: a bare line feed first, then a comma and line feed. This leaves
    // no comma after the last entry, which JSON would not allow.
    const char* separator = "\n";
    for (const SummaryFact& fact : facts) {
        out += separator;
        out += "    " + jsonString(fact.mKey) + ": " + jsonString(fact.mSource);
        separator = ",\n";
    }
    out += "\n  }\n}\n";
    return out;
}

} // namespace norvo::app
