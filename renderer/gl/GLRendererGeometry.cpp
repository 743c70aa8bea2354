#include "model/Mesh.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"

namespace norvo::renderer::gl {

void GLRenderer::createGeometryData(scene::Mesh& mesh) {
    // Built completely before the previous geometry goes.
    ::core::SmartPtr<GLGeometryData> data(new GLGeometryData(mesh, *this));
    mesh.setRenderData(data.get());
}

} // namespace norvo::renderer::gl
