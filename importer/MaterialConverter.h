#pragma once
// The library's materials as the engine's standard material and properties.

#include "core/SmartPtr.h"
#include "importer/ImportReport.h"
#include "importer/TextureFiles.h"
#include "model/Mesh.h"
#include "scene/properties/Property.h"

#include <map>
#include <vector>

struct aiScene;

namespace norvo::importer {

class MaterialConverter {
public:
    MaterialConverter(const aiScene& scene, TextureFiles& textures, ImportReport& report);

    // Gives the mesh the properties of material index (shared by every mesh
    // of that material) and a standard material. The report counts each
    // material once, when a mesh first uses it.
    void applyTo(scene::Mesh& mesh, unsigned index);

private:
    using Properties = std::vector<::core::SmartPtr<scene::Property>>;
    Properties convert(unsigned index);

    const aiScene& mScene;
    TextureFiles& mTextures;
    ImportReport& mReport;
    std::map<unsigned, Properties> mConverted;
};

} // namespace norvo::importer
