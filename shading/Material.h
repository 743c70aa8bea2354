#pragma once
// What a mesh is drawn with: a material selects a shader and drives its
// passes while the renderer draws the mesh. Its identity hash lets the
// material manager share one instance among the meshes of a stream.

#include "core/SmartPtr.h"
#include "geometry/AttributeMapping.h"
#include "object/NamedObject.h"
#include "shading/MaterialUID.h"

#include <cstdint>
#include <string>

namespace norvo::scene {
class Frame;
}

namespace norvo::renderer {

class MaterialInfo;
class Shader;

class Material : public core::NamedObject {
    NORVO_DECLARE_SERIALIZABLE(3)

public:
    // The built-in materials, set by renderer initialisation and dropped by
    // its teardown: the standard material and the error material.
    static inline ::core::SmartPtr<Material> sDefaultMaterial;
    static inline ::core::SmartPtr<Material> sErrorMaterial;

    ~Material() override;

    // Starts drawing the info's mesh: the number of passes, 0 for nothing.
    virtual std::int32_t beginPasses(MaterialInfo& info) = 0;
    // Runs the next pass: the shader's pass flags, 0 when none is left.
    virtual std::uint32_t nextMaterialPass(MaterialInfo& info, std::int32_t argument) = 0;
    // Whether the shader used for the info's mesh binds that vertex attribute.
    virtual bool usesAttribute(MaterialInfo& info, geometry::AttributeMapping mapping) = 0;
    // A new info for the mesh, owned by the caller.
    virtual MaterialInfo* createInfo(scene::Frame* mesh) = 0;
    // Chooses the shader of an existing info again.
    virtual void selectShader(MaterialInfo& info) = 0;
    // The shader the info's mesh is drawn with now, for sorting draws; null
    // when the material does not say (its draws keep their order).
    virtual Shader* getShaderFor(MaterialInfo& info) { return (void)info, nullptr; }
    // Fills uid from the identity text; the caller marks it computed.
    virtual void computeUID(MaterialUID& uid) const;

    // The text the identity hash is taken over: type name, ":", name.
    virtual std::string identityText() const;

    const MaterialUID& getUID() const { return mMaterialUID; }
    bool isUIDComputed() const { return mUIDComputed; }
    // The UID, computed first when it is not yet.
    const MaterialUID& ensureUID();

    // SUID 3, the NamedObject part, the computed flag and both hash halves.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // The Object part and the name.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    // The NamedObject part only: the UID stays to be computed.
    class Deserializer_2 : public core::TypedDeserializer<Material> {
    protected:
        void read(Material& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_3 : public core::TypedDeserializer<Material> {
    protected:
        void read(Material& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

protected:
    explicit Material(std::string name) : NamedObject(std::move(name)) {}

    // Drives shader through its passes for the info's mesh, as both
    // materials do; a null shader draws nothing.
    static std::int32_t beginShaderPasses(Shader* shader, const MaterialInfo& info);
    static std::uint32_t nextShaderPass(Shader* shader, std::int32_t argument);
    static bool shaderUsesAttribute(const Shader* shader, geometry::AttributeMapping mapping);
    // True when shader was made for a renderer, or a renderer initialisation,
    // that is gone while an initialised renderer can give a new one: the
    // shader would draw nothing.
    static bool shaderOutlivedItsRenderer(const Shader* shader);
    // shaderOutlivedItsRenderer, but true at most once per renderer
    // initialisation for this material: a name that resolves to a stale
    // shader again is not looked up on every draw.
    bool shouldResolveShaderAgain(const Shader* shader);

    MaterialUID mMaterialUID;
    bool mUIDComputed = false;

private:
    // The renderer generation of the last shouldResolveShaderAgain that said yes.
    std::uint64_t mResolvedAgainIn = 0;
};

// Registered type names of the material factories: the engine defines no
// factory of either kind yet, only their place in the type tree.
struct MaterialFactory {
    static const ::core::Type sType;
};
struct StandardMaterialFactory {
    static const ::core::Type sType;
};

} // namespace norvo::renderer
