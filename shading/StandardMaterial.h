#pragma once
// The engine's standard material: per mesh, the reflection mask shader when
// the mesh's own texture property has a reflection (stage 4) and a mask
// (stage 6) texture, the default shader otherwise.

#include "shading/Material.h"

namespace norvo::renderer {

class StandardMaterial : public Material {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Named "StandardMaterial".
    StandardMaterial();
    ~StandardMaterial() override;

    // The shader of the info (a StandardMaterialInfo); none draws nothing.
    std::int32_t beginPasses(MaterialInfo& info) override;
    std::uint32_t nextMaterialPass(MaterialInfo& info, std::int32_t argument) override;
    bool usesAttribute(MaterialInfo& info, geometry::AttributeMapping mapping) override;
    // A StandardMaterialInfo with its shader chosen.
    MaterialInfo* createInfo(scene::Frame* mesh) override;
    void selectShader(MaterialInfo& info) override;
    Shader* getShaderFor(MaterialInfo& info) override;

    // Stream layout, SUID and deserializers are Material's.
};

} // namespace norvo::renderer
