/*
 * Both callbacks default to doing nothing, so a listener need override only those its flags ask
 * for.
 */
#include "shading/ShaderListener.h"

namespace norvo::renderer {

ShaderListener::~ShaderListener() = default;

void ShaderListener::statesApplied(const scene::PropertySet* /*renderContext*/, std::uint16_t* /*groupMask*/) {}

void ShaderListener::lightsApplied(const scene::EffectList* /*lights*/, std::uint16_t* /*lightingFlag*/) {}

} // namespace norvo::renderer
