#pragma once
// Fills the six renderer fields of a report by creating the OpenGL renderer once.

#include "app/CapabilityReport.h"
#include "app/RendererDetails.h"

namespace norvo::os {
class Windowing;
class GLDriver;
} // namespace norvo::os

namespace norvo::app {

// Creates the renderer singleton, copies its capabilities into the report and
// deletes the singleton again (without shutting the renderer down: its window
// and context stay until the process ends). A renderer that cannot be
// initialised is logged and leaves the fallbacks in the report. Throws only
// when something else still holds the renderer at the end.
void probeCapabilities(CapabilityReport& report);
// The same on the given operating-system layer.
void probeCapabilities(CapabilityReport& report, os::Windowing& windowing, os::GLDriver& driver);
// The same, also filling details when it is given.
void probeCapabilities(CapabilityReport& report, RendererDetails* details, os::Windowing& windowing,
                       os::GLDriver& driver);

// The values a report carries when the renderer could not be initialised.
void setRendererFallbacks(CapabilityReport& report);

} // namespace norvo::app
