#pragma once
// Graphics adapter identity and the largest local video memory, before any
// OpenGL context exists.

#include "os/Adapters.h"
#include "platform/PlatformInfo.h"

namespace norvo::platform {

// Every adapter overwrites the identity fields, so the last one's remain;
// only adapters with a monitor are measured, and the largest memory wins.
// A system library the probe cannot load is logged as an error; the fields it
// would have filled keep their cleared values.
void probeGraphicsAdapters(os::Adapters& adapters, PlatformInfo& info, logging::Logger& log);

} // namespace norvo::platform
