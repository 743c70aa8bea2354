#pragma once
// One of the library's meshes as the engine's mesh data, and its skin.

#include "core/SmartPtr.h"
#include "importer/ImportReport.h"
#include "model/Mesh.h"
#include "scene/Node.h"

#include <map>
#include <string>

struct aiMesh;

namespace norvo::importer {

// Whether a mesh has triangles to draw (the others are dropped).
bool hasTriangles(const aiMesh& mesh);

// A mesh frame for the mesh, to be attached under holder (the node that
// names the mesh): its mesh data, bound and, for a mesh with bones, a skin
// whose bones are the nodes of the same names and whose root parent is
// holder. The material is applied by the caller.
::core::SmartPtr<scene::Mesh> convertMesh(const aiMesh& mesh, const std::string& name, scene::Node& holder,
                                          const std::map<std::string, scene::Node*>& nodesByName,
                                          ImportReport& report);

// What the report counts once per library mesh, however often nodes use it.
void countMesh(const aiMesh& mesh, ImportReport& report);

} // namespace norvo::importer
