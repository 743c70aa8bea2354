#pragma once
// What a material keeps per mesh that uses it. The mesh owns it and destroys
// it when its material changes; the material and the mesh outlive it.

namespace norvo::scene {
class Mesh;
}

namespace norvo::renderer {

class Material;

class MaterialInfo {
public:
    MaterialInfo(Material* material, scene::Mesh* object) : mMaterial(material), mObject(object) {}
    MaterialInfo(const MaterialInfo&) = delete;
    MaterialInfo& operator=(const MaterialInfo&) = delete;
    // Materials hand out subclasses that release what they hold for the mesh.
    virtual ~MaterialInfo();

    Material* mMaterial;   // not owned
    scene::Mesh* mObject;  // not owned
};

} // namespace norvo::renderer
