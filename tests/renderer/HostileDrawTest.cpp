// Drawing what a hostile file can hold, on the recording OpenGL: index
// values past the vertices when mesh data is shared, arrays OpenGL refuses,
// and a pass that throws.

#include "FakeRendererTest.h"
#include "LogCapture.h"
#include "geometry/AttributeValues.h"
#include "geometry/MeshData.h"
#include "model/Mesh.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLGeometryData.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLVertexAttribute.h"
#include "shading/Material.h"
#include "shading/Shader.h"
#include "shading/SimpleMaterial.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Material;
using norvo::renderer::gl::GLGeometryData;
using norvo::renderer::gl::GLVertexAttribute;
using norvo::scene::Mesh;
using norvo::testing::LogCapture;
using norvo::testing::setValues;
using Calls = std::vector<std::string>;
namespace geometry = norvo::geometry;

// A case that drops an attribute clears its bit here, and one that adds colours or texture
// coordinates sets their bit as well as their values.
constexpr std::uint32_t kQuadMask = (1u << geometry::POSITION) | (1u << geometry::NORMAL) | (1u << geometry::INDEX);

// A unit quad: 4 vertices with positions and normals, then 32-bit indices:
// the quad's 6, then 0, 1 and a vertex far past the four.
SmartPtr<MeshData> quadData(std::uint32_t farVertex = 50000000) {
    // Each call builds fresh data, so a test can spoil one quad without touching another.
    SmartPtr<MeshData> data(new MeshData);
    setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    setValues<float>(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32,
                     {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    // Entries 0 to 5 are the quad and entries 6 to 8 a third triangle. With farVertex 3 that
    // triangle is 0, 1, 3 and valid; with the default it names vertex 50000000 while only 0 to 3
    // exist. A mesh over entries 0 to 5 never meets the far vertex.
    setValues<std::uint32_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT32,
                             {0, 1, 2, 0, 2, 3, 0, 1, farVertex});
    data->setMask(kQuadMask);
    return data;
}

// Makes a mesh over count indices starting at index first, so several meshes can use different
// parts of one MeshData. The default material is looked up at each call, not once at start-up,
// which is why the tests call beginFrame() before this.
SmartPtr<Mesh> meshOf(const std::string& name, MeshData* data, std::int32_t first, std::int32_t count,
                      Material* material = Material::sDefaultMaterial.get()) {
    SmartPtr<Mesh> mesh(new Mesh(name));
    mesh->setMeshData(data);
    mesh->setRangeValues({first, count, count, 0, 0});
    mesh->setIndexStart(first);
    mesh->setMaterial(material);
    mesh->update(0.0f, false);
    return mesh;
}

// Gives 0 both when the mesh has no GLGeometryData and when its geometry kept no range, since
// dynamic_cast of a null pointer is null. A test that expects 0 therefore also checks the warning
// to know which reason applied.
std::size_t rangesOf(const Mesh& mesh) {
    const auto* geometry = dynamic_cast<const GLGeometryData*>(mesh.getRenderData());
    return geometry != nullptr ? geometry->getRanges().size() : 0;
}

class HostileDrawTest : public norvo::testing::FakeRendererTest {
protected:
    // Matches by prefix, so a longer call name that begins with the same text counts too.
    std::size_t count(const std::string& prefix) const { return device.gl.callsStartingWith(prefix).size(); }
    // This is the running total of the frame and not the count of one mesh, so the tests compare
    // sums: a refused mesh shows as a total that did not grow.
    std::uint32_t drawCalls() { return renderer().getFrameStatistics().mDrawCalls; }
    void beginFrame() {
        renderer().setCamera(nullptr);
        renderer().beginFrame();
    }
};

TEST_F(HostileDrawTest, SharedMeshDataChecksTheSecondMeshsIndicesAfterTheFirstLetTheHostBytesGo) {
    // Materials and geometry need the renderer first.
    beginFrame();
    SmartPtr<MeshData> data = quadData();
    // Indices live in the buffer object only once the first geometry is made.
    data->getAttribute(geometry::INDEX).setKeepHostData(false);
    // The first mesh takes entries 0 to 5, all valid, and the second takes entries 6 to 8, which
    // hold 0, 1 and 50000000. Only the second may be refused, though both use the same index
    // buffer.
    SmartPtr<Mesh> first = meshOf("first", data.get(), 0, 6);
    SmartPtr<Mesh> second = meshOf("second", data.get(), 6, 3);
    LogCapture log;
    renderer().drawMesh(*first);
    // The rest of the test rests on this: with the host bytes gone, the second mesh's indices can
    // no longer be checked from host memory. If they were still there, the test would pass without
    // covering that path, so it stops here.
    ASSERT_EQ(data->getAttribute(geometry::INDEX).getHostData(), nullptr);
    renderer().drawMesh(*second);

    EXPECT_EQ(rangesOf(*first), 1u);
    // The bad range is dropped from the geometry itself and not merely skipped in one draw.
    EXPECT_EQ(rangesOf(*second), 0u);
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              Calls{"Range 0 of mesh 'second' names vertex 50000000 of 4 and is not drawn"});
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_EQ(count("glDrawElements"), 1u);
    EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));

    // A good range of the same shared data still draws.
    SmartPtr<MeshData> good = quadData(3);
    good->getAttribute(geometry::INDEX).setKeepHostData(false);
    SmartPtr<Mesh> a = meshOf("a", good.get(), 0, 6);
    // Entries 3 to 8 are 0, 2, 3, 0, 1, 3, all below 4. The range starts inside the first mesh's
    // range and ends past it, so the check has to use this mesh's own offset and count.
    SmartPtr<Mesh> b = meshOf("b", good.get(), 3, 6);
    renderer().drawMesh(*a);
    renderer().drawMesh(*b);
    EXPECT_EQ(rangesOf(*b), 1u);
    // One draw from the first pair plus these two makes 3, as the frame is still the same one and
    // the refused mesh added nothing.
    EXPECT_EQ(drawCalls(), 3u);
}

TEST_F(HostileDrawTest, IndicesThatCannotBeReadBackAreNotDrawn) {
    // Materials and geometry need the renderer first.
    beginFrame();
    // Makes reading the index buffer back fail. The first mesh still draws because its indices are
    // checked while the host bytes exist; the second has only the buffer object to read from.
    device.gl.mCallErrors["glGetBufferSubData"] = GL_INVALID_OPERATION;
    // With farVertex 3 every index is valid, so the second mesh can only be refused because the
    // read failed, not because of a vertex out of range.
    SmartPtr<MeshData> data = quadData(3);
    data->getAttribute(geometry::INDEX).setKeepHostData(false);
    SmartPtr<Mesh> first = meshOf("first", data.get(), 0, 6);
    SmartPtr<Mesh> second = meshOf("second", data.get(), 6, 3);
    LogCapture log;
    renderer().drawMesh(*first);
    renderer().drawMesh(*second);
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              Calls{"Range 0 of mesh 'second' has indices that cannot be read to check them and is not drawn"});
    EXPECT_EQ(drawCalls(), 1u);
}

// What each fixed-function call takes: refused arrays are left out with a
// warning and disabled, so no earlier mesh's pointer is read through them;
// without positions or indices nothing is drawn or counted.
TEST_F(HostileDrawTest, ArraysOpenGLRefusesAreLeftOutAndOnlyWhatIsDrawnCounts) {
    // Materials and geometry need the renderer first.
    beginFrame();
    struct Case {
        const char* name;
        // Runs on a fresh quadData() before its mesh is made, and changes one attribute or the
        // mask, so that the expected warning has a single cause.
        std::function<void(MeshData&)> spoil;
        const char* warning; // empty: no warning
        bool drawn;
        const char* drawCall; // the glDrawElements line when drawn
        GLenum disabledArray; // disabled after the draw (0: none checked)
    };
    const Case cases[] = {
        {"1-component positions",
         [](MeshData& d) {
             // Four values at one per vertex still describe four vertices, so the component count
             // is the only thing wrong.
             setValues<float>(d.getAttribute(geometry::POSITION), 1, VertexAttribute::FORMAT_FLOAT32, {0, 1, 2, 3});
         },
         "The position array of mesh 'm' has fewer than 2 values per vertex, which OpenGL does not take: it is left "
         "out",
         false, "", GL_VERTEX_ARRAY},
        {"unsigned positions",
         [](MeshData& d) {
             // The same coordinates as the good quad, three per vertex, so only the unsigned
             // format can be the reason for refusal.
             setValues<std::uint16_t>(d.getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_UINT16,
                                      {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
         },
         "The position array of mesh 'm' has unsigned values, which OpenGL does not take: it is left out", false, "",
         GL_VERTEX_ARRAY},
        {"no positions", [](MeshData& d) { d.setMask(kQuadMask & ~(1u << geometry::POSITION)); },
         "Mesh 'm' has no positions and is not drawn", false, "", GL_VERTEX_ARRAY},
        {"1-component normals",
         [](MeshData& d) {
             // Normals are optional for drawing, unlike positions and indices: the array is
             // dropped and the quad is still drawn.
             setValues<float>(d.getAttribute(geometry::NORMAL), 1, VertexAttribute::FORMAT_FLOAT32, {1, 1, 1, 1});
         },
         "The normal array of mesh 'm' has other than 3 values per vertex, which OpenGL does not take: it is left out",
         true, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, @0)", GL_NORMAL_ARRAY},
        {"unsigned-byte normals",
         [](MeshData& d) {
             setValues<std::uint8_t>(d.getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_UINT8,
                                     {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
         },
         "The normal array of mesh 'm' has unsigned values, which OpenGL does not take: it is left out", true,
         "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, @0)", GL_NORMAL_ARRAY},
        {"2-component colours",
         [](MeshData& d) {
             setValues<std::uint8_t>(d.getAttribute(geometry::COLOR), 2, VertexAttribute::FORMAT_UINT8,
                                     {1, 2, 3, 4, 5, 6, 7, 8});
             // Colours are not in kQuadMask, so without this bit the array would not count as part
             // of the mesh and no warning would be due.
             d.setMask(kQuadMask | (1u << geometry::COLOR));
         },
         "The colour array of mesh 'm' has fewer than 3 values per vertex, which OpenGL does not take: it is left out",
         true, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, @0)", GL_COLOR_ARRAY},
        {"unsigned texture coordinates",
         [](MeshData& d) {
             setValues<std::uint16_t>(d.getAttribute(geometry::TEXCOORD0), 2, VertexAttribute::FORMAT_UINT16,
                                      {0, 0, 1, 0, 1, 1, 0, 1});
             d.setMask(kQuadMask | (1u << geometry::TEXCOORD0));
         },
         "The texture-coordinate array of mesh 'm' has unsigned values, which OpenGL does not take: it is left out",
         true, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, @0)", 0},
        {"float indices",
         [](MeshData& d) {
             setValues<float>(d.getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_FLOAT32, {0, 1, 2, 0, 2, 3});
         },
         "The index array of mesh 'm' has float values, which OpenGL does not take: it is left out", false, "", 0},
        {"indices with a stride",
         [](MeshData& d) {
             // Six indices of 4 bytes each, placed 8 bytes apart, take 6 * 8 = 48 bytes, the size
             // filled below.
             d.getAttribute(geometry::INDEX).setLayout(6, 1, 8, VertexAttribute::FORMAT_UINT32);
             // Zero is a valid vertex, so the indices themselves give no ground for refusal and
             // only the stride does.
             std::fill_n(d.getAttribute(geometry::INDEX).getHostData(), 48, 0);
         },
         "The index array of mesh 'm' has values that are not tightly packed, which OpenGL does not take: it is left "
         "out",
         false, "", 0},
        // Signed 16-bit indices that are all non-negative are drawn as unsigned short.
        {"16-bit signed indices",
         [](MeshData& d) {
             setValues<std::int16_t>(d.getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_INT16,
                                     {0, 1, 2, 0, 2, 3});
         },
         "", true, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, @0)", 0},
        {"16-bit signed indices with -1",
         [](MeshData& d) {
             // The -1 is the sixth index, the last one inside the mesh's range of 0 to 5. Read as
             // unsigned short its bits would mean vertex 65535, so the sign has to be checked
             // before the type is reinterpreted.
             setValues<std::int16_t>(d.getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_INT16,
                                     {0, 1, 2, 0, 2, -1});
         },
         "Range 0 of mesh 'm' names a negative vertex and is not drawn", false, "", 0},
        {"32-bit signed indices",
         [](MeshData& d) {
             setValues<std::int32_t>(d.getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_INT32,
                                     {0, 1, 2, 0, 2, 3});
         },
         "", true, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, @0)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round, because the previous one ended with shutdown(). It also starts the
        // draw count afresh, which the totals of 1 and 2 below depend on.
        beginFrame();
        // A good quad first, so that its arrays are the ones left enabled.
        SmartPtr<MeshData> goodData = quadData();
        // Colours are added so that the good quad leaves the colour array enabled too. It has no
        // texture coordinates, and that case accordingly names no array to check.
        goodData->setMask(goodData->getMask() | (1u << geometry::COLOR));
        setValues<std::uint8_t>(goodData->getAttribute(geometry::COLOR), 4, VertexAttribute::FORMAT_UINT8,
                                {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        SmartPtr<Mesh> good = meshOf("good", goodData.get(), 0, 6);
        SmartPtr<MeshData> data = quadData();
        // The data must be spoiled before meshOf() builds the mesh on it and before the first draw
        // makes its geometry.
        c.spoil(*data);
        SmartPtr<Mesh> mesh = meshOf("m", data.get(), 0, 6);
        renderer().drawMesh(*good);
        // The totals below assume exactly one draw so far, so a failure here ends the whole test,
        // including the remaining cases.
        ASSERT_EQ(drawCalls(), 1u);
        // Forgets the good quad's calls, so the glDrawElements list compared below can hold only
        // the spoiled mesh's.
        device.gl.clearCalls();
        LogCapture log;
        renderer().drawMesh(*mesh);

        // The whole list is compared: a case with a warning must log exactly that one, and a case
        // with an empty text must log none.
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), *c.warning == '\0' ? Calls{} : Calls{c.warning});
        EXPECT_EQ(drawCalls(), c.drawn ? 2u : 1u);
        EXPECT_EQ(device.gl.callsStartingWith("glDrawElements"), c.drawn ? Calls{c.drawCall} : Calls{});
        if (c.disabledArray != 0) {
            // The good quad enabled this array, so its absence shows that the spoiled mesh's draw
            // turned it off rather than never having met it.
            EXPECT_EQ(device.gl.mClientStates.count(c.disabledArray), 0u);
        }
        EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));
        // Both meshes are released before the renderer shuts down, so that none of them outlives
        // it with geometry attached.
        mesh.reset();
        good.reset();
        renderer().shutdown();
    }
}

// glDrawElements takes only unsigned index types, so the signed formats map to the unsigned type
// of the same width. That is sound only for non-negative values, which the range check in the test
// above covers. 0 stands for no usable type.
TEST(GLVertexAttributeTest, IndexTypesAreUnsignedAndFloatIndicesHaveNone) {
    using F = VertexAttribute::Format;
    EXPECT_EQ(GLVertexAttribute::indexType(F::FORMAT_INT16), static_cast<GLenum>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(GLVertexAttribute::indexType(F::FORMAT_UINT16), static_cast<GLenum>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(GLVertexAttribute::indexType(F::FORMAT_INT32), static_cast<GLenum>(GL_UNSIGNED_INT));
    EXPECT_EQ(GLVertexAttribute::indexType(F::FORMAT_UINT32), static_cast<GLenum>(GL_UNSIGNED_INT));
    EXPECT_EQ(GLVertexAttribute::indexType(F::FORMAT_UINT8), static_cast<GLenum>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(GLVertexAttribute::indexType(F::FORMAT_FLOAT32), 0u);
}

// A shader whose draw preparation throws, as a broken pass does.
class ThrowingShader : public norvo::renderer::Shader {
public:
    // The pass gives drawing something to prepare, which is how it reaches prepareDraw().
    ThrowingShader() : Shader("throwing.shader") { addPass(0); }
    void activate() override {}
    void deactivate() override {}
    // Thrown in the middle of a mesh's draw, so whatever the renderer has set up by then must be
    // undone while the exception passes through.
    void prepareDraw() override { throw norvo::renderer::RenderException("broken pass"); }
};

TEST_F(HostileDrawTest, AThrowingPassLeavesTheModelViewStackAsItWas) {
    // Materials and geometry need the renderer first.
    beginFrame();
    SmartPtr<ThrowingShader> shader(new ThrowingShader);
    SmartPtr<Material> material(new norvo::renderer::SimpleMaterial(shader.get()));
    SmartPtr<MeshData> data = quadData();
    SmartPtr<Mesh> mesh = meshOf("m", data.get(), 0, 6, material.get());
    // Depth and top matrix are both taken before any draw. The matrix is a copy, so later changes
    // to the stack cannot alter what it is compared with.
    const std::size_t depth = device.gl.matrixStack(GL_MODELVIEW).size();
    const auto top = device.gl.matrixStack(GL_MODELVIEW).back();
    // Repeating makes a leak add up: with a depth of 1 at the start, one matrix left behind per
    // throw would give 4. It also shows that the renderer can be used again after a throw.
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(renderer().drawMesh(*mesh), norvo::renderer::RenderException);
    }
    EXPECT_EQ(device.gl.matrixStack(GL_MODELVIEW).size(), depth);
    // Equal depth alone would miss a matrix that was changed in place and not restored.
    EXPECT_EQ(device.gl.matrixStack(GL_MODELVIEW).back(), top);
    EXPECT_EQ(device.gl.mError, static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
