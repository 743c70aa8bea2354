/*
 * Defines the attribute's destructor out of line, with no extra cleanup.
 */
#include "shading/ShaderAttribute.h"

namespace norvo::renderer {

ShaderAttribute::~ShaderAttribute() = default;

} // namespace norvo::renderer
