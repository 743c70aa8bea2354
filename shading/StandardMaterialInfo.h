#pragma once
// A standard material's per-mesh data: the shader chosen for that mesh.

#include "core/SmartPtr.h"
#include "shading/MaterialInfo.h"

namespace norvo::renderer {

class Shader;

class StandardMaterialInfo : public MaterialInfo {
public:
    StandardMaterialInfo(Material* material, scene::Frame* object);
    ~StandardMaterialInfo() override;

    ::core::SmartPtr<Shader> mShader;
};

} // namespace norvo::renderer
