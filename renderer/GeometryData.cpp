/*
 * Supplies the type record and the out-of-line destructor of the abstract geometry data.
 */
#include "renderer/GeometryData.h"

namespace norvo::renderer {

NORVO_DEFINE_TYPE(GeometryData, "GeometryData", &core::Object::sType)

GeometryData::~GeometryData() = default;

} // namespace norvo::renderer
