// The process-wide table of default properties, one per kind.

#include "scene/properties/AlphaProperty.h"
#include "scene/properties/CullProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/PolygonProperty.h"
#include "scene/properties/Property.h"
#include "scene/properties/TextureProperty.h"

#include <array>

namespace norvo::scene {

namespace {

// Filled in kind order on first use (so no other start-up code can see it
// half made), released at exit.
struct DefaultTable {
    DefaultTable()
        : mEntries{::core::SmartPtr<Property>(new properties::AlphaProperty()),
                   ::core::SmartPtr<Property>(new properties::MaterialProperty()),
                   ::core::SmartPtr<Property>(new properties::CullProperty()),
                   ::core::SmartPtr<Property>(new properties::DepthProperty()),
                   ::core::SmartPtr<Property>(new properties::PolygonProperty()),
                   ::core::SmartPtr<Property>(new properties::TextureProperty())} {}

    std::array<::core::SmartPtr<Property>, Property::kKindCount> mEntries;
};

} // namespace

Property* Property::getDefault(std::int32_t kind) {
    if (!isValidKind(kind)) {
        return nullptr;
    }
    static const DefaultTable sTable;
    return sTable.mEntries[static_cast<std::size_t>(kind)].get();
}

} // namespace norvo::scene
