/*
 * Declares a property made of plain values, with defaults that cull back faces and leave the
 * scissor off. FieldListProperty supplies cloning, writing and reading, the last two by running
 * visitFields with a writer or a reader. Only copyTo and applyTo are written out by hand.
 */
#pragma once
// Face culling and the scissor rectangle (kind 2): the cull state.

#include "renderer/State.h"
#include "scene/properties/PropertyFields.h"

#include <cstdint>
#include <string>

namespace norvo::scene::properties {

class CullProperty : public FieldListProperty<CullProperty> {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    explicit CullProperty(std::string name = {}) : FieldListProperty(KIND_CULL, std::move(name)) {}

    void copyTo(core::Object& copy, core::CloningOptions& options) const override;
    void applyTo(renderer::StateSet& states) const override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    using Deserializer_2 = FieldsDeserializer<CullProperty>;

    bool mCullEnabled = true;
    std::int32_t mFace = renderer::FACE_BACK;
    bool mScissorEnabled = false;
    // y counts from the top of the target.
    std::int32_t mScissorX = 0;
    std::int32_t mScissorY = 0;
    // The default rectangle is 0 by 0, so code that turns the scissor on has to set a size too.
    std::int32_t mScissorWidth = 0;
    std::int32_t mScissorHeight = 0;

    // The fields in stream order.
    template <typename Self, typename IO>
    static void visitFields(Self& self, IO& io) {
        // The order and type of these calls are the stream layout, so changing either breaks the
        // reading of records already written. Property::deserializeLegacy also ends in readFields
        // and so follows the same list.
        io.flag(self.mCullEnabled);
        io.raw(self.mFace);
        io.flag(self.mScissorEnabled);
        io.int32(self.mScissorX);
        io.int32(self.mScissorY);
        io.int32(self.mScissorWidth);
        io.int32(self.mScissorHeight);
    }
};

} // namespace norvo::scene::properties
