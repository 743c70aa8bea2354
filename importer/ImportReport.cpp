/*
 * Prints the summary of a finished import as plain text, with the fixed counts first. The line on
 * bone weights and the dropped kinds appear only when there is something to tell.
 */
#include "importer/ImportReport.h"

namespace norvo::importer {

void ImportReport::print(std::ostream& out, const std::string& written) const {
    out << "Wrote " << written << "\n";
    out << "  nodes: " << mNodes << "\n";
    out << "  meshes: " << mMeshes << "\n";
    out << "  triangles: " << mTriangles << "\n";
    out << "  materials: " << mMaterials << "\n";
    out << "  textures: " << mTextures << "\n";
    out << "  cameras: " << mCameras << (mAddedCamera ? " (added to fit the model)" : "") << "\n";
    out << "  lights: " << mLights << (mAddedLight ? " (added: the model has none)" : "") << "\n";
    out << "  bones: " << mBones << "\n";
    if (mMultiWeightVertices > 0) {
        out << "  vertices with more than one bone weight: " << mMultiWeightVertices
            << " (each follows its largest)\n";
    }
    // The map is sorted by key, so the kinds come out in alphabetical order whatever order they
    // were dropped in.
    for (const auto& [kind, count] : mDropped) {
        out << "Dropped " << kind << ": " << count << "\n";
    }
}

} // namespace norvo::importer
