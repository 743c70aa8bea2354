#include "app/CapabilityProbe.h"

#include "core/Logger.h"

namespace norvo::app {

void setRendererFallbacks(CapabilityReport& report) {
    report.textureUnits = 1;
    report.hasS3tcCompression = false;
    report.hasFloatTextures = false;
    report.hasOpenGl14 = false;
    report.shadingLanguageVersion = 0;
    report.rendererVersion = 0;
}

// Until the OpenGL renderer exists, every run reports the failed-renderer values.
void probeCapabilities(CapabilityReport& report) {
    logging::engineLog().error("Unable to initialize renderer");
    setRendererFallbacks(report);
}

} // namespace norvo::app
