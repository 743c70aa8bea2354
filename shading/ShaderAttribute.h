#pragma once
// A vertex-attribute binding of a shader: the attribute's name in the shader
// and the mesh-data slot that feeds it.

#include "geometry/AttributeMapping.h"
#include "object/NamedObject.h"

#include <string>

namespace norvo::renderer {

class ShaderAttribute : public core::NamedObject {
public:
    ShaderAttribute(std::string name, geometry::AttributeMapping mapping)
        : NamedObject(std::move(name)), mMapping(mapping) {}
    ~ShaderAttribute() override;

    geometry::AttributeMapping getMapping() const { return mMapping; }

private:
    geometry::AttributeMapping mMapping;
};

} // namespace norvo::renderer
