#pragma once
// A material bound to one shader, requested by name from the shader manager.

#include "core/SmartPtr.h"
#include "shading/Material.h"

#include <string>
#include <string_view>

namespace norvo::renderer {

class SimpleMaterial : public Material {
    NORVO_DECLARE_SERIALIZABLE(1)

public:
    // Named "SimpleMaterial"; requests the shader's name (none without one).
    explicit SimpleMaterial(Shader* shader = nullptr);
    ~SimpleMaterial() override;

    Shader* getShader() const { return mShader.get(); }
    const std::string& getRequestedShaderName() const { return mRequestedShaderName; }
    // A new name clears the computed UID and, when a shader is already
    // bound, resolves the new one at once. A null name counts as empty.
    void setRequestedShaderName(const char* name);
    void setRequestedShaderName(std::string_view name);
    // The shader manager's shader of the requested name, or the default
    // shader when it has none.
    void resolveShader();

    // Null shader (none resolved, no renderer): nothing to draw.
    std::int32_t beginPasses(MaterialInfo& info) override;
    std::uint32_t nextMaterialPass(MaterialInfo& info, std::int32_t argument) override;
    bool usesAttribute(MaterialInfo& info, geometry::AttributeMapping mapping) override;
    // A plain info; resolves the shader first when none is bound.
    MaterialInfo* createInfo(scene::Frame* mesh) override;
    void selectShader(MaterialInfo& info) override;
    Shader* getShaderFor(MaterialInfo& info) override;

    // The base text, ":", the requested shader name.
    std::string identityText() const override;

    // SUID 1, the whole Material layout, the requested shader name.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // Neither old layout is readable any more: both throw
    // UnsupportedOperationException.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    // The Material part through Material's own dispatch, then the name.
    class Deserializer_1 : public core::TypedDeserializer<SimpleMaterial> {
    protected:
        void read(SimpleMaterial& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    ::core::SmartPtr<Shader> mShader;
    std::string mRequestedShaderName;
};

} // namespace norvo::renderer
