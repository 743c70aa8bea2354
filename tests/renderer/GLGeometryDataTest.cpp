// Geometry data and vertex-array set-up on FakeGL: ranges, software and
// shader skinning, the host bytes the mesh data frees, range checks, and
// the calls that hand a vertex buffer's arrays to OpenGL.

#include "FakeRendererTest.h"
#include "LogCapture.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "model/SkinPartition.h"
#include "model/SkinPartitionList.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "renderer/gl/GLVertexArrays.h"
#include "renderer/gl/GLVertexBuffer.h"
#include "shading/Material.h"
#include "shading/MaterialInfo.h"
#include "texture/Stage.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::Skin;
using norvo::geometry::SkinData;
using norvo::geometry::SkinPartitionList;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Material;
using norvo::renderer::MaterialInfo;
using norvo::renderer::Renderer;
using norvo::renderer::StateSet;
using norvo::renderer::gl::GLGeometryData;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLVertexAttribute;
using norvo::renderer::gl::GLVertexBuffer;
using norvo::scene::Mesh;
using norvo::testing::LogCapture;
using Calls = std::vector<std::string>;
namespace geometry = norvo::geometry;

// A material whose shader binds blend weights and indices, as a skinning
// shader does.
class SkinningMaterial : public Material {
public:
    SkinningMaterial() : Material("skinning.material") {}
    std::int32_t beginPasses(MaterialInfo& /*info*/) override { return 1; }
    std::uint32_t nextMaterialPass(MaterialInfo& /*info*/, std::int32_t /*argument*/) override { return 0; }
    bool usesAttribute(MaterialInfo& /*info*/, geometry::AttributeMapping mapping) override {
        // True for the two blend attributes alone, which lets the partitioned skin below go to the
        // shader. MaskMaterial further down shows that binding just one of the two sends the
        // skinning to the CPU.
        return mapping == geometry::BLEND_WEIGHT || mapping == geometry::BLEND_INDEX;
    }
    MaterialInfo* createInfo(norvo::scene::Frame* mesh) override { return new MaterialInfo(this, mesh); }
    void selectShader(MaterialInfo& /*info*/) override {}
};

// Gives the attribute its layout and a recognisable byte pattern. The bytes are not meaningful
// floats or colours: the tests look at sizes, pointers and recorded calls, so the values
// themselves do not matter.
void fill(VertexAttribute& attribute, std::int32_t length, std::int32_t components, std::int32_t stride,
          VertexAttribute::Format format) {
    attribute.setLayout(length, components, stride, format);
    // The size is read after setLayout, which is what gives the attribute its bytes: 100 vertices
    // with a stride of 12 make 1200.
    for (std::size_t i = 0; i < attribute.getHostDataSize(); ++i) {
        // The cast keeps the low 8 bits, so the pattern wraps: byte 85 holds 255 and byte 86 holds
        // 258 - 256 = 2.
        attribute.getHostData()[i] = static_cast<std::uint8_t>(i * 3);
    }
}

// 100 vertices with positions, normals and one texture-coordinate set, and
// 150 16-bit indices counting 0, 1, ..., 99, 0, 1, ... (index 10 is
// badIndex when that is not 0).
SmartPtr<MeshData> makeMeshData(std::uint16_t badIndex = 0) {
    SmartPtr<MeshData> data(new MeshData);
    fill(data->getAttribute(geometry::POSITION), 100, 3, 12, VertexAttribute::FORMAT_FLOAT32);
    fill(data->getAttribute(geometry::NORMAL), 100, 3, 12, VertexAttribute::FORMAT_FLOAT32);
    fill(data->getAttribute(geometry::TEXCOORD0), 100, 2, 8, VertexAttribute::FORMAT_FLOAT32);
    VertexAttribute& indices = data->getAttribute(geometry::INDEX);
    // The indices do not go through fill(): its bytes 0 and 3 would read as index 768 on a
    // little-endian machine, far past the 100 vertices, and the range check would drop the mesh's
    // range.
    indices.setLayout(150, 1, 2, VertexAttribute::FORMAT_UINT16);
    for (std::uint16_t i = 0; i < 150; ++i) {
        const std::uint16_t value = (i == 10 && badIndex != 0) ? badIndex : static_cast<std::uint16_t>(i % 100);
        // The host data is a byte pointer, so each index is copied in as two bytes instead of
        // being written through a cast pointer.
        std::memcpy(indices.getHostData() + 2 * i, &value, 2);
    }
    // Bit n stands for attribute mapping n: positions, normals, indices and the first
    // texture-coordinate set. The mask, not the layout, decides what the vertex buffer takes: the
    // host-memory test further down leaves out 0x4 and finds the normal array disabled although
    // the normals are still laid out.
    data->setMask(0x1 | 0x4 | 0x40 | 0x100);
    return data;
}

// Takes the mesh data as a plain pointer. Each caller holds the data in a SmartPtr declared before
// the mesh, so it outlives the mesh when the test's locals are destroyed in reverse order.
SmartPtr<Mesh> makeMesh(MeshData* data, std::int32_t start, std::int32_t count,
                        Mesh::PrimitiveType primitive = Mesh::PRIMITIVE_TRIANGLES) {
    SmartPtr<Mesh> mesh(new Mesh("test.mesh"));
    mesh->setIndexStart(start);
    // The braces zero the range values, so the index count is the one entry that differs from
    // zero.
    Mesh::RangeValues values{};
    values[Mesh::kIndexCountValue] = count;
    mesh->setRangeValues(values);
    mesh->setPrimitiveType(primitive);
    mesh->setMeshData(data);
    return mesh;
}

class GLGeometryDataTest : public norvo::testing::FakeRendererTest {
protected:
    // Builds the mesh's geometry data and returns it by reference; the mesh holds the object.
    // Calling this again for the same mesh replaces that object, so use the newest reference and
    // not an earlier one.
    GLGeometryData& geometryOf(Mesh& mesh) {
        renderer().createGeometryData(mesh);
        auto* data = dynamic_cast<GLGeometryData*>(mesh.getRenderData());
        // An ASSERT macro returns without a value and so cannot stand in a function that returns a
        // reference. The exception ends the test as a failure instead of letting a null pointer be
        // dereferenced.
        if (data == nullptr) {
            throw std::runtime_error("no geometry data");
        }
        return *data;
    }

    // A skin in a mode whose skin data has partitions at index start 0.
    static SmartPtr<Skin> makeSkin(Skin::SkinningMode mode, std::int32_t partitions) {
        // With partitions at 0 no list is added, the mesh finds nothing for its index start, and
        // the CPU has to skin it. With 2, the partitions cover indices 0 to 59 and 60 to 119.
        SmartPtr<Skin> skin(new Skin);
        skin->setSkinningMode(mode);
        SmartPtr<SkinData> data(new SkinData);
        // One bone per partition fits even the smallest palette, so the bone count does not force
        // software skinning unless a test raises it.
        data->setMaxBonesPerPartition(1);
        if (partitions > 0) {
            auto list = std::make_unique<SkinPartitionList>(0);
            for (std::int32_t p = 0; p < partitions; ++p) {
                auto& partition = list->addPartition();
                partition.setTriangleIndexStart(p * 60);
                partition.setTriangleIndexCount(60);
            }
            // The list is handed over once its partitions are filled in; the local pointer is
            // empty after the move.
            data->addPartitionList(std::move(list));
        }
        // The local SmartPtr lets go on return, so from here on the skin's own reference keeps the
        // skin data alive.
        skin->setSkinData(data.get());
        return skin;
    }
};

TEST_F(GLGeometryDataTest, AnUnskinnedMeshDrawsOneRangeOfItsPrimitiveFromItsMeshDatasBuffer) {
    // Each type maps to the OpenGL primitive of the same shape. Quads, strips and fans are drawn
    // as they are and not split into triangles.
    const struct {
        Mesh::PrimitiveType type;
        GLenum primitive;
    } rows[] = {{Mesh::PRIMITIVE_TRIANGLES, GL_TRIANGLES},     {Mesh::PRIMITIVE_QUADS, GL_QUADS},
                {Mesh::PRIMITIVE_LINES, GL_LINES},             {Mesh::PRIMITIVE_TRIANGLE_STRIP, GL_TRIANGLE_STRIP},
                {Mesh::PRIMITIVE_TRIANGLE_FAN, GL_TRIANGLE_FAN}, {Mesh::PRIMITIVE_QUAD_STRIP, GL_QUAD_STRIP},
                {Mesh::PRIMITIVE_LINE_STRIP, GL_LINE_STRIP},   {Mesh::PRIMITIVE_POINTS, GL_POINTS}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        SmartPtr<MeshData> data = makeMeshData();
        SmartPtr<Mesh> mesh = makeMesh(data.get(), 30, 120, row.type);
        GLGeometryData& geometry = geometryOf(*mesh);
        ASSERT_EQ(geometry.getRanges().size(), 1u);
        EXPECT_EQ(geometry.getRanges()[0].mPrimitive, row.primitive);
        EXPECT_EQ(geometry.getRanges()[0].mFirst, 30);
        EXPECT_EQ(geometry.getRanges()[0].mCount, 120);
        // A null partition marks a range that has no bone set of its own.
        EXPECT_EQ(geometry.getRanges()[0].mPartition, nullptr);
        // An unskinned mesh gets no private copy: its geometry refers to the very buffer that
        // belongs to the mesh data, so meshes on the same data can share it.
        EXPECT_EQ(geometry.getVertexBuffer(), data->getVertexBuffer());
        EXPECT_FALSE(geometry.isSoftwareSkinned());
        EXPECT_TRUE(geometry.getVertexBuffer()->hasDeviceData());
    }
    SmartPtr<MeshData> data = makeMeshData();
    // 8 matches none of the eight types in the table. The geometry data is still created, but
    // without a range, so the mesh stays valid and draws nothing.
    SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150, static_cast<Mesh::PrimitiveType>(8));
    LogCapture log;
    EXPECT_TRUE(geometryOf(*mesh).getRanges().empty());
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              Calls{"Mesh 'test.mesh' has an unknown primitive type 8 and is not drawn"});
}

TEST_F(GLGeometryDataTest, MeshDataFreesOnlyTheBytesThatReachedABufferObject) {
    for (bool bufferObjects : {true, false}) {
        SCOPED_TRACE(bufferObjects);
        // With a budget of 0 the fake grants no buffer storage and the arrays are drawn from host
        // memory. It has to be set before geometryOf() uploads the mesh data.
        device.gl.mBufferMemory = bufferObjects ? UINT64_MAX : 0;
        SmartPtr<MeshData> data = makeMeshData();
        SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150);
        GLGeometryData& geometry = geometryOf(*mesh);
        const GLVertexBuffer& buffer = *geometry.getVertexBuffer();
        // Positions and indices are kept by default; normals and texture
        // coordinates are not.
        EXPECT_EQ(data->getAttribute(geometry::POSITION).getHostDataSize(), 1200u);
        // 150 indices of 2 bytes each.
        EXPECT_EQ(data->getAttribute(geometry::INDEX).getHostDataSize(), 300u);
        if (bufferObjects) {
            // Both sides must drop the pointer: the mesh data frees its bytes, and the OpenGL
            // attribute may not keep the address of freed memory. It stays drawable because it now
            // reads from an offset in the buffer object.
            EXPECT_EQ(data->getAttribute(geometry::NORMAL).getHostData(), nullptr);
            EXPECT_EQ(buffer.getGLAttribute(geometry::NORMAL)->getHostData(), nullptr);
            EXPECT_TRUE(buffer.getGLAttribute(geometry::NORMAL)->isDrawable());
        } else {
            // Without a buffer object OpenGL reads these bytes at draw time, so they must survive,
            // and the array pointer has to be exactly their address.
            EXPECT_EQ(data->getAttribute(geometry::NORMAL).getHostDataSize(), 1200u);
            EXPECT_EQ(buffer.getGLAttribute(geometry::NORMAL)->getArrayPointer(),
                      data->getAttribute(geometry::NORMAL).getHostData());
        }
        // The mesh and its geometry data go while the renderer still exists. The shutdown then
        // lets the next round start a new renderer under the other memory setting, so geometry and
        // buffer are not to be used below this line.
        mesh.reset();
        Renderer::getInstance()->shutdown();
    }
}

TEST_F(GLGeometryDataTest, RangesPastTheIndicesOrNamingMissingVerticesAreDroppedWithAWarning) {
    struct Case {
        std::int32_t start, count;
        std::uint16_t badIndex; // written at index 10 when not 0
        std::string warning;
    };
    // The first range would end at 100 + 100 = 200 of 150 indices, and the second starts below 0.
    // The third covers index 10, which names vertex 100 where 99 is the last. The fourth ends
    // exactly at 150 and is kept. The fifth covers indices 20 to 49, so the bad entry at 10 lies
    // outside it and does no harm: only the range's own indices count.
    const Case cases[] = {
        {100, 100, 0, "Range 0 of mesh 'test.mesh' (first 100, count 100) reaches past its 150 indices and is not drawn"},
        {-3, 10, 0, "Range 0 of mesh 'test.mesh' (first -3, count 10) reaches past its 150 indices and is not drawn"},
        {0, 30, 100, "Range 0 of mesh 'test.mesh' names vertex 100 of 100 and is not drawn"},
        {0, 150, 0, ""},
        {20, 30, 60000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SmartPtr<MeshData> data = makeMeshData(c.badIndex);
        SmartPtr<Mesh> mesh = makeMesh(data.get(), c.start, c.count);
        // The renderer is up before the capture starts, so whatever its start logs does not mix
        // with the warnings compared below.
        renderer();
        LogCapture log;
        GLGeometryData& geometry = geometryOf(*mesh);
        EXPECT_EQ(geometry.getRanges().size(), c.warning.empty() ? 1u : 0u);
        // The whole list is compared, so a dropped range must warn exactly once and a kept one not
        // at all.
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), c.warning.empty() ? Calls{} : Calls{c.warning});
    }
}

TEST_F(GLGeometryDataTest, SoftwareSkinningInModeTwoCopiesPositionsAndNormalsAndSharesTheRest) {
    SmartPtr<MeshData> data = makeMeshData();
    // Asks for the normals to be freed after the upload. Software skinning has to override this,
    // because it reads them again for each new pose; the loop below expects the flag to be back
    // on.
    data->getAttribute(geometry::NORMAL).setKeepHostData(false);
    SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150);
    // No partitions for the mesh: the CPU skins it.
    SmartPtr<Skin> skin = makeSkin(Skin::SKIN_NORMALS, 0);
    mesh->setSkin(skin.get());
    GLGeometryData& geometry = geometryOf(*mesh);

    EXPECT_TRUE(geometry.isSoftwareSkinned());
    EXPECT_EQ(geometry.getSkin(), skin.get());
    // The skinned buffer hangs on the skin, and the geometry data refers to that same object.
    ASSERT_NE(skin->getSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(geometry.getVertexBuffer(), skin->getSkinnedVertexBuffer());
    const auto& meshBuffer = static_cast<const GLVertexBuffer&>(*data->getVertexBuffer());
    const GLVertexBuffer& skinned = *geometry.getVertexBuffer();
    // 0 and 2 are the mappings of positions and normals, the two attributes this skinning mode
    // changes.
    for (std::int32_t m : {0, 2}) {
        const auto mapping = static_cast<geometry::AttributeMapping>(m);
        // The skinned values need storage of their own. Written into the mesh's attributes, they
        // would destroy the unposed vertices that the next pose starts from.
        EXPECT_NE(skinned.getAttribute(mapping), meshBuffer.getAttribute(mapping));
        EXPECT_TRUE(skinned.getGLAttribute(mapping)->ownsHostCopy());
        // GL_DYNAMIC_DRAW tells the driver that the contents are rewritten often.
        EXPECT_EQ(skinned.getGLAttribute(mapping)->getBufferUsage(), GL_DYNAMIC_DRAW);
        // The CPU skins from the mesh's copy: it stays.
        EXPECT_TRUE(data->getAttribute(mapping).keepHostData());
        EXPECT_EQ(data->getAttribute(mapping).getHostDataSize(), 1200u);
    }
    // Skinning does not touch texture coordinates or indices, so both buffers point to one
    // attribute. Its two owners are the mesh data's buffer and the skinned buffer.
    EXPECT_EQ(skinned.getAttribute(geometry::TEXCOORD0), meshBuffer.getAttribute(geometry::TEXCOORD0));
    EXPECT_EQ(skinned.getAttribute(geometry::TEXCOORD0)->getOwnerCount(), 2);
    EXPECT_EQ(skinned.getAttribute(geometry::INDEX)->getOwnerCount(), 2);
    ASSERT_EQ(geometry.getRanges().size(), 1u);
    // Skinning on the CPU needs no split by bones, so the mesh stays one range without a
    // partition.
    EXPECT_EQ(geometry.getRanges()[0].mPartition, nullptr);
}

TEST_F(GLGeometryDataTest, ShaderSkinningDrawsOneTriangleRangePerPartitionAndKeepsItsIndexCount) {
    SmartPtr<MeshData> data = makeMeshData();
    fill(data->getAttribute(geometry::BLEND_WEIGHT), 100, 4, 16, VertexAttribute::FORMAT_FLOAT32);
    fill(data->getAttribute(geometry::BLEND_INDEX), 100, 4, 4, VertexAttribute::FORMAT_UINT8);
    // Adds the bits of the two blend attributes to the mask; laying them out does not put them in
    // the buffer.
    data->setMask(data->getMask() | 0x2 | 0x20);
    SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150);
    SmartPtr<Material> material(new SkinningMaterial);
    mesh->setMaterial(material.get());
    SmartPtr<Skin> skin = makeSkin(Skin::SKIN_NORMALS, 2);
    mesh->setSkin(skin.get());
    renderer();
    const auto* bones = norvo::renderer::GlobalParameters::instance().getAs<norvo::renderer::ShaderParameterMatrix4>(
        norvo::renderer::PM_BONE_MATRICES);
    ASSERT_NE(bones, nullptr);
    // The partitions of makeSkin() use one bone. A palette without room for it would push the mesh
    // to software skinning and fail the checks below for another reason.
    ASSERT_GE(bones->getCapacity(), 1u);
    GLGeometryData& geometry = geometryOf(*mesh);

    EXPECT_FALSE(geometry.isSoftwareSkinned());
    const auto& partitions = skin->getSkinData()->findPartitionList(0)->getPartitions();
    // The ranges come from the partitions and not from the mesh: they cover 120 indices, although
    // the mesh itself asks for 150.
    ASSERT_EQ(geometry.getRanges().size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(geometry.getRanges()[p].mPrimitive, GL_TRIANGLES);
        EXPECT_EQ(geometry.getRanges()[p].mFirst, static_cast<std::int32_t>(p * 60));
        EXPECT_EQ(geometry.getRanges()[p].mCount, 60);
        // Each range keeps its partition, so that drawing can find the bones that belong to it.
        EXPECT_EQ(geometry.getRanges()[p].mPartition, partitions[p].get());
    }
    // Nothing private: every attribute is the mesh data's own.
    const GLVertexBuffer& skinned = *geometry.getVertexBuffer();
    // These are the positions, the normals, the two blend attributes, the indices and the texture
    // coordinates. The owners are again the mesh data's buffer and the skinned one: with the
    // shader moving the vertices, nothing needs a copy.
    for (std::int32_t m : {0, 1, 2, 5, 6, 8}) {
        EXPECT_EQ(skinned.getAttribute(static_cast<geometry::AttributeMapping>(m))->getOwnerCount(), 2);
    }
    // 30 would fit into either range, so the refusal is about there being two of them: one count
    // does not say how to divide itself among partitions. Both counts must stay at 60.
    EXPECT_FALSE(geometry.setIndexCount(30));
    EXPECT_EQ(geometry.getRanges()[0].mCount, 60);
    EXPECT_EQ(geometry.getRanges()[1].mCount, 60);
}

TEST_F(GLGeometryDataTest, SetIndexCountOnOneRangeStaysInsideTheIndices) {
    SmartPtr<MeshData> data = makeMeshData();
    SmartPtr<Mesh> mesh = makeMesh(data.get(), 30, 60);
    GLGeometryData& geometry = geometryOf(*mesh);
    // The range starts at 30, so 120 reaches exactly the end, 30 + 120 = 150, and 121 would read
    // one index past it. A refused count leaves the last accepted one in place.
    EXPECT_TRUE(geometry.setIndexCount(120));
    EXPECT_EQ(geometry.getRanges()[0].mCount, 120);
    EXPECT_FALSE(geometry.setIndexCount(121));
    EXPECT_FALSE(geometry.setIndexCount(-1));
    EXPECT_EQ(geometry.getRanges()[0].mCount, 120);
}

TEST_F(GLGeometryDataTest, RebuildRefreshesTheBufferAndCreateReplacesThePreviousGeometry) {
    SmartPtr<MeshData> data = makeMeshData();
    SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150);
    GLGeometryData& first = geometryOf(*mesh);
    GLVertexBuffer* buffer = first.getVertexBuffer();
    const std::uint32_t version = buffer->getVersion();
    first.rebuild(*mesh);
    EXPECT_EQ(first.getVertexBuffer(), buffer);
    // The buffer object stays the same across a rebuild, so its version is how a user of the
    // buffer can tell that the contents were refreshed. The test asks for a different version, not
    // for a particular step.
    EXPECT_NE(buffer->getVersion(), version);
    GLGeometryData& second = geometryOf(*mesh);
    EXPECT_NE(&second, &first);
    // The buffer belongs to the mesh data and so outlives the geometry data that is replaced.
    EXPECT_EQ(second.getVertexBuffer(), buffer);
}

// --- Vertex arrays ------------------------------------------------------------

class GLVertexArraysTest : public GLGeometryDataTest {
protected:
    // Picks the calls that concern vertex arrays from the recorded ones and keeps their order. The
    // order matters: a pointer call takes the buffer bound at that moment, and texture-coordinate
    // calls act on the client unit selected last.
    Calls arrayCalls() const {
        Calls calls;
        for (const std::string& line : device.gl.mCalls) {
            if (line.find("Pointer") != std::string::npos || line.find("ClientState") != std::string::npos ||
                line.rfind("glBindBuffer", 0) == 0 || line.rfind("glColor4fv", 0) == 0 ||
                line.rfind("glClientActiveTexture", 0) == 0) {
                calls.push_back(line);
            }
        }
        return calls;
    }
};

TEST_F(GLVertexArraysTest, ABufferInBufferObjectsIsSetUpFromOffsetsAndAnotherFromHostMemory) {
    SmartPtr<MeshData> data = makeMeshData();
    SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150);
    GLVertexBuffer& device1 = *geometryOf(*mesh).getVertexBuffer();
    // Building the geometry uploads buffers and binds them too, so the record is cleared before
    // the calls under test.
    device.gl.clearCalls();
    const std::uint32_t setups = renderer().getFrameStatistics().mArraySetups;
    norvo::renderer::gl::setUpVertexArrays(renderer(), &device1, nullptr);
    // The normals start at 1200 because the positions before them take 100 * 12 bytes. The texture
    // coordinates are missing although the mesh has them: setUpTextureCoordinateArrays() handles
    // those. With no previous buffer given, the absent colour array gets no disable call.
    EXPECT_EQ(arrayCalls(), (Calls{"glBindBuffer(GL_ARRAY_BUFFER, 1)", "glVertexPointer(3, GL_FLOAT, 12, @0)",
                                   "glEnableClientState(GL_VERTEX_ARRAY)", "glBindBuffer(GL_ARRAY_BUFFER, 1)",
                                   "glNormalPointer(GL_FLOAT, 12, @1200)", "glEnableClientState(GL_NORMAL_ARRAY)",
                                   "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 2)"}));
    EXPECT_EQ(renderer().getFrameStatistics().mArraySetups, setups + 1);

    // A buffer with colours, streamed from host memory.
    device.gl.mBufferMemory = 0;
    SmartPtr<MeshData> hostData = makeMeshData();
    fill(hostData->getAttribute(geometry::COLOR), 100, 4, 4, VertexAttribute::FORMAT_UINT8);
    // Positions, colours and indices. Without the normal bit the switch from the first buffer has
    // an array to turn off.
    hostData->setMask(0x1 | 0x8 | 0x40);
    SmartPtr<Mesh> hostMesh = makeMesh(hostData.get(), 0, 150);
    GLVertexBuffer& host = *geometryOf(*hostMesh).getVertexBuffer();
    device.gl.clearCalls();
    norvo::renderer::gl::setUpVertexArrays(renderer(), &host, &device1);
    // Binding 0 is required before a host address is passed: with a buffer bound, OpenGL would
    // take the address as an offset into it. The same holds for the index buffer at the end. The
    // normals are disabled because the previous buffer used them and this one does not.
    EXPECT_EQ(arrayCalls(), (Calls{"glBindBuffer(GL_ARRAY_BUFFER, 0)", "glVertexPointer(3, GL_FLOAT, 12, ptr)",
                                   "glEnableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)",
                                   "glBindBuffer(GL_ARRAY_BUFFER, 0)", "glColorPointer(4, GL_UNSIGNED_BYTE, 4, ptr)",
                                   "glEnableClientState(GL_COLOR_ARRAY)", "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)"}));

    // Back to the first: the colour array goes and the material's colour returns.
    renderer().getStateSet()->getMaterialState().requested().mDiffuse[0] = 0.25f;
    // Applied before the record is cleared, so the glColor4fv found below comes from the array
    // set-up and not from the material state.
    renderer().getStateSet()->apply(StateSet::kMaterial);
    device.gl.clearCalls();
    norvo::renderer::gl::setUpVertexArrays(renderer(), &device1, &host);
    const Calls calls = arrayCalls();
    // The first six calls set up positions and normals again. The size is asserted because the
    // checks below index into the list.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[6], "glDisableClientState(GL_COLOR_ARRAY)");
    // Drawing with a colour array leaves OpenGL's current colour undefined, so the applied diffuse
    // colour must be sent again once the array is off.
    EXPECT_EQ(calls[7], "glColor4fv(0.25, 0.8, 0.8, 1)");
    EXPECT_EQ(calls[8], "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 2)");
}

TEST_F(GLVertexArraysTest, NoBufferDisablesEveryArrayOfTheFourClientUnits) {
    renderer();
    const std::uint32_t setups = renderer().getFrameStatistics().mArraySetups;
    norvo::renderer::gl::setUpVertexArrays(renderer(), nullptr, nullptr);
    // The texture-coordinate array is switched per client unit, so each disable needs its
    // glClientActiveTexture first; a single disable would reach just the selected unit.
    EXPECT_EQ(arrayCalls(),
              (Calls{"glDisableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)",
                     "glDisableClientState(GL_COLOR_ARRAY)", "glClientActiveTexture(GL_TEXTURE0)",
                     "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE1)",
                     "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE2)",
                     "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE3)",
                     "glDisableClientState(GL_TEXTURE_COORD_ARRAY)"}));
    // Switching everything off does not count as an array set-up.
    EXPECT_EQ(renderer().getFrameStatistics().mArraySetups, setups);
}

TEST_F(GLVertexArraysTest, TextureCoordinatesFollowEachUnitsStageForUpToFourUnits) {
    // The limits are set before the renderer is first used, because its caps are taken from them.
    // More than four units are needed to show that the limit of four is the drawing code's own and
    // not the device's.
    device.gl.setLimit(GL_MAX_TEXTURE_UNITS, 8);
    device.gl.setLimit(GL_MAX_TEXTURE_COORDS, 8);
    SmartPtr<MeshData> data = makeMeshData();
    fill(data->getAttribute(geometry::TEXCOORD1), 100, 3, 12, VertexAttribute::FORMAT_FLOAT32);
    data->setMask(data->getMask() | 0x200);
    SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150);
    GLVertexBuffer& buffer = *geometryOf(*mesh).getVertexBuffer();
    ASSERT_GE(renderer().getCaps().mTextureUnits, 5);
    SmartPtr<norvo::texture::Texture> texture =
        norvo::texture::TexturePool::makeCheckerTexture("arrays.checker", {{255, 0}, {0, 255}});
    renderer().uploadTexture(*texture);
    auto& stages = renderer().getStateSet()->getTextureState();
    // Unit 0: set 0; unit 1: set 1; unit 2: no texture; unit 3: set 5, which
    // the mesh lacks; unit 4 is beyond the four units drawing manages.
    const std::int32_t sets[] = {0, 1, 0, 5, 0};
    for (std::int32_t unit = 0; unit < 5; ++unit) {
        // Unit 2 names a set the mesh does have and unit 3 has a texture, so each of them fails
        // for one reason alone: a unit needs both a texture and an existing set to get its array
        // enabled.
        stages.getStage(unit)->setUVSet(sets[unit]);
        stages.getStage(unit)->setTexture(unit == 2 ? nullptr : texture.get());
    }
    renderer().getStateSet()->apply(StateSet::kTexture);
    device.gl.clearCalls();
    norvo::renderer::gl::setUpTextureCoordinateArrays(renderer(), buffer);
    const GLVertexAttribute& set1 = *buffer.getGLAttribute(geometry::TEXCOORD1);
    // The offsets are read from the buffer, so the expected calls hold in whatever order the sets
    // are packed.
    const std::string set1Pointer = "@" + std::to_string(set1.getOffset());
    const std::string set0Pointer = "@" + std::to_string(buffer.getGLAttribute(geometry::TEXCOORD0)->getOffset());
    EXPECT_EQ(arrayCalls(),
              (Calls{"glClientActiveTexture(GL_TEXTURE0)", "glBindBuffer(GL_ARRAY_BUFFER, 1)",
                     "glTexCoordPointer(2, GL_FLOAT, 8, " + set0Pointer + ")",
                     "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE1)",
                     "glBindBuffer(GL_ARRAY_BUFFER, 1)", "glTexCoordPointer(3, GL_FLOAT, 12, " + set1Pointer + ")",
                     "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE2)",
                     "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE3)",
                     "glDisableClientState(GL_TEXTURE_COORD_ARRAY)"}));
}

} // namespace

namespace {

// A material whose shader binds the attributes of a mask.
class MaskMaterial : public Material {
public:
    explicit MaskMaterial(std::uint32_t mask) : Material("mask.material"), mMask(mask) {}
    std::int32_t beginPasses(MaterialInfo& /*info*/) override { return 1; }
    std::uint32_t nextMaterialPass(MaterialInfo& /*info*/, std::int32_t /*argument*/) override { return 0; }
    bool usesAttribute(MaterialInfo& /*info*/, geometry::AttributeMapping mapping) override {
        return (mMask & geometry::attributeMask(mapping)) != 0;
    }
    MaterialInfo* createInfo(norvo::scene::Frame* mesh) override { return new MaterialInfo(this, mesh); }
    void selectShader(MaterialInfo& /*info*/) override {}

private:
    // The attributes the shader claims to bind, one bit each as attributeMask() gives them.
    std::uint32_t mMask;
};

// The card skins when the shader binds both blend attributes and a partition's
// bones fit the palette, up to its very capacity.
TEST_F(GLGeometryDataTest, TheCardSkinsOnlyWithBothBlendAttributesAndBonesThatFit) {
    renderer();
    const auto* bones = norvo::renderer::GlobalParameters::instance().getAs<norvo::renderer::ShaderParameterMatrix4>(
        norvo::renderer::PM_BONE_MATRICES);
    ASSERT_NE(bones, nullptr);
    const auto capacity = static_cast<std::int32_t>(bones->getCapacity());
    ASSERT_GE(capacity, 2);
    const std::uint32_t weights = geometry::attributeMask(geometry::BLEND_WEIGHT);
    const std::uint32_t indices = geometry::attributeMask(geometry::BLEND_INDEX);
    struct Case {
        std::uint32_t bound;
        std::int32_t bonesPerPartition;
        bool software;
    };
    // A partition may fill the palette completely, but one bone more sends it to the CPU. The last
    // two rows use a single bone, which fits, so the missing attribute alone decides them. The
    // mesh data carries both attributes in every row: what counts is what the shader binds.
    const Case cases[] = {
        {weights | indices, capacity, false},
        {weights | indices, capacity + 1, true},
        {weights, 1, true},
        {indices, 1, true},
    };
    for (const Case& c : cases) {
        SmartPtr<MeshData> data = makeMeshData();
        fill(data->getAttribute(geometry::BLEND_WEIGHT), 100, 4, 16, VertexAttribute::FORMAT_FLOAT32);
        fill(data->getAttribute(geometry::BLEND_INDEX), 100, 4, 4, VertexAttribute::FORMAT_UINT8);
        data->setMask(data->getMask() | 0x2 | 0x20);
        SmartPtr<Mesh> mesh = makeMesh(data.get(), 0, 150);
        SmartPtr<Material> material(new MaskMaterial(c.bound));
        mesh->setMaterial(material.get());
        SmartPtr<Skin> skin = makeSkin(Skin::SKIN_NORMALS, 2);
        // Replaces the single bone set by makeSkin(). This must come before geometryOf(), which
        // makes the choice between shader and CPU.
        skin->getSkinData()->setMaxBonesPerPartition(c.bonesPerPartition);
        mesh->setSkin(skin.get());
        EXPECT_EQ(geometryOf(*mesh).isSoftwareSkinned(), c.software)
            << "bound " << c.bound << ", bones " << c.bonesPerPartition;
    }
}

} // namespace
