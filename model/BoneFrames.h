#pragma once
// The frames that drive a skin's bones: entry i drives bone i.

#include "model/FrameLink.h"
#include "object/Deserializer.h"
#include "object/Object.h"

#include <cstdint>
#include <vector>

namespace norvo::scene {
class Frame;
}

namespace norvo::geometry {

class BoneFrames : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    BoneFrames() = default;
    BoneFrames(const BoneFrames&) = delete;
    BoneFrames& operator=(const BoneFrames&) = delete;
    ~BoneFrames() override;

    std::int32_t getCount() const { return static_cast<std::int32_t>(mFrames.size()); }
    // Frames are not counted: an entry reads as none once its frame is
    // destroyed. An index outside the list is none too.
    scene::Frame* getFrame(std::int32_t index) const;
    void setCount(std::int32_t count);
    void setFrame(std::int32_t index, scene::Frame* frame);

    // SUID 2, the Object part, the count and each frame, shared.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<BoneFrames> {
    protected:
        void read(BoneFrames& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readFrames(stream::Stream& stream, core::Serializer& serializer);

    std::vector<FrameLink> mFrames;
};

} // namespace norvo::geometry
