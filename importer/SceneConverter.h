#pragma once
// A scene of the library as an engine scene under one root node.

#include "core/SmartPtr.h"
#include "importer/ImportOptions.h"
#include "importer/ImportReport.h"
#include "importer/TextureFiles.h"
#include "scene/Node.h"

#include <string>

struct aiScene;

namespace norvo::importer {

// The root is named rootName; it carries the up-axis turn and the scale,
// and holds the library's root node with the whole hierarchy below it.
::core::SmartPtr<scene::Node> convertScene(const aiScene& scene, const ImportOptions& options,
                                           const std::string& rootName, TextureFiles& textures,
                                           ImportReport& report);

} // namespace norvo::importer
