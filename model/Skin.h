#pragma once
// What deforms a skinned mesh: the skinning mode, the frame the skin is
// expressed in, the frames that drive its bones, its skin data, and the
// matrix palette computed from them.

#include "core/SmartPtr.h"
#include "geometry/VertexBuffer.h"
#include "model/BoneFrames.h"
#include "model/FrameLink.h"
#include "model/SkinData.h"
#include "object/Deserializer.h"
#include "object/Object.h"
#include "scene/Transform.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace norvo::scene {
class Frame;
}

namespace norvo::geometry {

class MeshData;

class Skin : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(2)

public:
    enum SkinningMode : std::int32_t {
        // Positions (mapping 0).
        SKIN_POSITIONS = 1,
        // Positions and normals (mapping 2).
        SKIN_NORMALS = 2,
        // Positions, normals and the vectors of mapping 7.
        SKIN_TANGENTS = 3,
    };

    // The name a root parent without one gets when it is read.
    static constexpr const char* kRootParentName = "__rootParent__";

    // What the major-bone search needs of a mesh: its name, its mesh data
    // and the range of indices it draws (its index start and its second
    // range value, the index count). The name is logged as given: the
    // caller escapes stream text.
    struct MeshRange {
        const MeshData* mMeshData = nullptr;
        std::int32_t mIndexStart = 0;
        std::int32_t mIndexCount = 0;
        std::string mName;
    };

    Skin() = default;
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;
    ~Skin() override;

    SkinningMode getSkinningMode() const { return mSkinningMode; }
    void setSkinningMode(SkinningMode mode) { mSkinningMode = mode; }
    // Whether the mode is one of the three this skin can deform by.
    bool hasKnownSkinningMode() const;
    // The mask bits of the mappings deformation writes (none for an unknown
    // mode): the attributes a skinned buffer needs as private copies.
    std::uint32_t getDeformedMask() const;
    // Marks the mesh data's attributes of getDeformedMask() that it uses to
    // keep their host copies, which deformation reads from.
    void markDeformedAttributes(MeshData& meshData) const;

    std::uint8_t getFlag() const { return mFlag; }
    void setFlag(std::uint8_t flag) { mFlag = flag; }

    // Not counted; none once the frame is destroyed.
    scene::Frame* getRootParent() const { return mRootParent.get(); }
    void setRootParent(scene::Frame* frame) { mRootParent.reset(frame); }
    BoneFrames* getBoneFrames() const { return mBoneFrames.get(); }
    void setBoneFrames(BoneFrames* frames) { mBoneFrames = frames; }
    SkinData* getSkinData() const { return mSkinData.get(); }
    void setSkinData(SkinData* data) { mSkinData = data; }
    renderer::VertexBuffer* getSkinnedVertexBuffer() const { return mSkinnedVertexBuffer.get(); }
    void setSkinnedVertexBuffer(renderer::VertexBuffer* buffer) { mSkinnedVertexBuffer = buffer; }

    // One transform per bone of the skin data.
    const std::vector<scene::Transform>& getPalette() const { return mPalette; }
    bool isPaletteDirty() const { return mPaletteDirty; }
    void setPaletteDirty(bool dirty) { mPaletteDirty = dirty; }
    // As many identity transforms as the skin data has bones (none without
    // skin data), then computePalette.
    void allocatePalette();
    // palette[i] = bone i's skin-to-bone x bone frame i's world transform x
    // inverse(root parent's world transform). A missing root parent counts
    // as the identity; a bone without a frame (none, destroyed, or beyond the
    // bone frames) gets the identity, so its vertices stay where the mesh
    // data has them. The palette follows the skin data's bone count. Clears
    // palette dirty.
    void computePalette();

    // Software skinning by the skinning mode, from the source buffer's
    // attributes into the destination's; each deformed attribute is then
    // passed to the destination's uploadAttribute (mapping 7, 2, 0). A
    // vertex follows the palette matrix of its first bone index; see
    // SoftwareSkinning.h for what is skipped. A mapping whose destination
    // draws from the source's own bytes is skipped too, and so is an
    // attribute that is not float triples inside its stride. An unknown mode
    // does nothing:
    // such a skin's buffer has no private copies, so writing would change
    // the mesh data itself.
    void deform(const renderer::VertexBuffer& source, renderer::VertexBuffer& destination) const;

    // The palette matrices a partition names, in list order, as 4x4 float
    // matrices (16 floats each, row after row) into matrices, at most
    // capacity of them. An entry outside the palette gives the identity, so
    // later entries keep their places. Returns how many were written.
    std::size_t writePartitionPalette(const SkinPartition& partition, float* matrices, std::size_t capacity) const;

    // The frame that best stands for the whole mesh: the node of the
    // influencing bones (or their nearest common ancestor node), else the
    // root parent with a warning. Cached by the mesh's index start.
    scene::Frame* findMajorBone(const MeshRange& mesh);

    // SUID 2, the Object part, the mode, the flag, then the root parent,
    // the bone frames and the skin data, all shared.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<Skin> {
    protected:
        void read(Skin& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readFields(stream::Stream& stream, core::Serializer& serializer);

    ::core::SmartPtr<renderer::VertexBuffer> mSkinnedVertexBuffer;
    ::core::SmartPtr<SkinData> mSkinData;
    FrameLink mRootParent;
    ::core::SmartPtr<BoneFrames> mBoneFrames;
    std::vector<scene::Transform> mPalette;
    scene::Transform mScratch;
    bool mPaletteDirty = true;
    std::uint8_t mFlag = 0;
    SkinningMode mSkinningMode = SKIN_POSITIONS;
    std::map<std::int32_t, FrameLink> mMajorBoneCache;
};

} // namespace norvo::geometry
