/*
 * Defines the virtual destructor, which frees neither the material nor the mesh.
 */
#include "shading/MaterialInfo.h"

namespace norvo::renderer {

MaterialInfo::~MaterialInfo() = default;

} // namespace norvo::renderer
