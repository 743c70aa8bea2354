#pragma once
// The drawable frame: mesh data, the range of it that is drawn, the
// material it is drawn with (and the material's per-mesh info), and an
// optional skin with the bone that stands for the whole mesh.

#include "core/SmartPtr.h"
#include "model/FrameLink.h"
#include "scene/Frame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace norvo::renderer {
class GeometryData;
}

namespace norvo::geometry {
class MeshData;
class Skin;
} // namespace norvo::geometry

namespace norvo::renderer {
class Material;
class MaterialInfo;
} // namespace norvo::renderer

namespace norvo::scene {

class Mesh : public Frame {
    NORVO_DECLARE_SERIALIZABLE(4)

public:
    // How the indices of the range are assembled.
    enum PrimitiveType : std::int32_t {
        PRIMITIVE_TRIANGLES = 0,
        PRIMITIVE_QUADS = 1,
        PRIMITIVE_LINES = 2,
        PRIMITIVE_TRIANGLE_STRIP = 3,
        PRIMITIVE_TRIANGLE_FAN = 4,
        PRIMITIVE_QUAD_STRIP = 5,
        PRIMITIVE_LINE_STRIP = 6,
        PRIMITIVE_POINTS = 7,
    };

    // The five values after the index start, in stream order. Only two mean
    // something here; the others are kept and written as read.
    using RangeValues = std::array<std::int32_t, 5>;
    static constexpr std::size_t kScanCountValue = 1;
    static constexpr std::size_t kIndexCountValue = 2;

    explicit Mesh(std::string name = {});
    ~Mesh() override;

    geometry::MeshData* getMeshData() const { return mMeshData.get(); }
    // Stores the data; the pick data takes it too when it has none yet, the
    // data is triangle mesh data keeping its POSITION and INDEX host copies,
    // and the mesh's index range lies inside those indices.
    void setMeshData(geometry::MeshData* meshData);

    renderer::Material* getMaterial() const { return mMaterial.get(); }
    // Null drops the material and its info. The same material again chooses
    // the info's shader again; another material makes a new info.
    void setMaterial(renderer::Material* material);
    renderer::MaterialInfo* getMaterialInfo() const { return mMaterialInfo.get(); }

    geometry::Skin* getSkin() const { return mSkin.get(); }
    // Stores the skin and, for a skin, looks up the major bone for this
    // mesh's range (the skin caches it by index start).
    void setSkin(geometry::Skin* skin);
    // The skin's major affecting bone for this mesh; none once that frame is
    // destroyed.
    Frame* getMajorBone() const { return mMajorBone.get(); }

    std::int32_t getIndexStart() const { return mIndexStart; }
    void setIndexStart(std::int32_t start) { mIndexStart = start; }
    const RangeValues& getRangeValues() const { return mRangeValues; }
    void setRangeValues(const RangeValues& values) { mRangeValues = values; }
    // How many indices from the index start the major-bone search scans.
    std::int32_t getScanCount() const { return mRangeValues[kScanCountValue]; }
    // How many indices from the index start are drawn and picked.
    std::int32_t getIndexCount() const { return mRangeValues[kIndexCountValue]; }
    // Whether the drawn range lies inside the mesh data's indices.
    bool isIndexRangeValid() const;

    PrimitiveType getPrimitiveType() const { return mPrimitiveType; }
    void setPrimitiveType(PrimitiveType type) { mPrimitiveType = type; }
    std::int32_t getVersion3Value() const { return mVersion3Value; }
    void setVersion3Value(std::int32_t value) { mVersion3Value = value; }
    std::uint8_t getVersion4Flag() const { return mVersion4Flag; }
    void setVersion4Flag(std::uint8_t flag) { mVersion4Flag = flag; }

    // The renderer's geometry for this mesh, made on its first draw.
    core::Object* getRenderData() const { return mRenderData.get(); }
    void setRenderData(core::Object* data) { mRenderData = data; }
    // The render data as the renderer's geometry (rebuild it after changing
    // the mesh data in place); null before the first draw.
    renderer::GeometryData* getGeometryData() const;

    core::Object* clone(core::CloningOptions& options) const override;
    // The mesh data, range, primitive type and skin are shared with the copy;
    // the copy gets its own material info.
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // Version 4: SUID 4, the frame part, the range, the primitive type, the
    // version 3 value, the has-material byte and the material, the mesh data,
    // the skin (objects shared), then the version 4 flag.
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // Frame's legacy part, then the version 2 fields.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<Mesh> {
    protected:
        void read(Mesh& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_3 : public core::TypedDeserializer<Mesh> {
    protected:
        void read(Mesh& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_4 : public Deserializer_3 {
    protected:
        void read(Mesh& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readRange(stream::Stream& stream, bool withVersion3Value);
    // The version 2 material: read, dropped, replaced by the standard one.
    void readOldMaterial(stream::Stream& stream, core::Serializer& serializer);
    // The version 3 material with its fallbacks and messages; never throws
    // for a material that cannot be read or used.
    void readMaterial(stream::Stream& stream, core::Serializer& serializer);
    void readMeshDataAndSkin(stream::Stream& stream, core::Serializer& serializer);
    void readVersion2Fields(stream::Stream& stream, core::Serializer& serializer);

    ::core::SmartPtr<core::Object> mRenderData;
    ::core::SmartPtr<geometry::MeshData> mMeshData;
    std::int32_t mIndexStart = 0;
    RangeValues mRangeValues{};
    ::core::SmartPtr<geometry::Skin> mSkin;
    ::core::SmartPtr<renderer::Material> mMaterial;
    std::unique_ptr<renderer::MaterialInfo> mMaterialInfo;
    PrimitiveType mPrimitiveType = PRIMITIVE_TRIANGLES;
    geometry::FrameLink mMajorBone;
    std::int32_t mVersion3Value = 0;
    std::uint8_t mVersion4Flag = 0;
};

// Whether indices [start, start + count) lie inside the mesh data's INDEX
// attribute: inside its length and, while it has host data, inside those
// bytes at the attribute's index size. Computed in 64 bits.
bool indexRangeFits(const geometry::MeshData* meshData, std::int64_t start, std::int64_t count);

} // namespace norvo::scene
