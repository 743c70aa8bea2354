/*
 * Sets up a shader with one pass sized to the lighting manager's capacity; clone hands a newly
 * built instance to fillClone.
 */
#include "shading/DefaultShader.h"

#include "renderer/LightingManager.h"

namespace norvo::renderer {

DefaultShader::DefaultShader() : Shader("<default.shader>") {
    addPass(getLightingManager()->getCapacity());
}

DefaultShader::~DefaultShader() = default;

core::Object* DefaultShader::clone(core::CloningOptions& options) const {
    return core::fillClone(*this, new DefaultShader(), options);
}

} // namespace norvo::renderer
