/*
 * Keeps the constructor and destructor in a file that includes Shader.h, because the header only
 * forward-declares Shader.
 */
#include "shading/StandardMaterialInfo.h"

#include "shading/Shader.h"

namespace norvo::renderer {

StandardMaterialInfo::StandardMaterialInfo(Material* material, scene::Frame* object) : MaterialInfo(material, object) {}

StandardMaterialInfo::~StandardMaterialInfo() = default;

} // namespace norvo::renderer
