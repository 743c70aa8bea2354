#pragma once
// Fills the six renderer fields of a report by creating the OpenGL renderer once.

#include "app/CapabilityReport.h"

namespace norvo::app {

void probeCapabilities(CapabilityReport& report);

// The values a report carries when the renderer could not be initialised.
void setRendererFallbacks(CapabilityReport& report);

} // namespace norvo::app
