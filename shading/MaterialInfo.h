#pragma once
// What a material keeps per mesh that uses it. The mesh owns it and destroys
// it when its material changes; the material and the mesh outlive it.
//
// The mesh is held as its Frame: materials need only the frame's own and
// effective properties and its inherited effects, and shading sits below
// model/, where Mesh lives.

namespace norvo::scene {
class Frame;
}

namespace norvo::renderer {

class Material;

class MaterialInfo {
public:
    MaterialInfo(Material* material, scene::Frame* object) : mMaterial(material), mObject(object) {}
    MaterialInfo(const MaterialInfo&) = delete;
    MaterialInfo& operator=(const MaterialInfo&) = delete;
    // Materials hand out subclasses that release what they hold for the mesh.
    virtual ~MaterialInfo();

    Material* mMaterial;    // not owned
    scene::Frame* mObject;  // not owned
};

} // namespace norvo::renderer
