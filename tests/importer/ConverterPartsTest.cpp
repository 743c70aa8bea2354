// Parts of the converter on hand-made input: the index width rule, the one
// bone per vertex of a skin, and files removed when a run fails.

#include "geometry/AttributeMapping.h"
#include "geometry/MeshData.h"
#include "geometry/VertexAttribute.h"
#include "importer/MeshConverter.h"
#include "importer/OutputFiles.h"
#include "model/Skin.h"
#include "model/SkinData.h"

#include <assimp/mesh.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norvo::geometry::VertexAttribute;

// A strip of triangles over vertices 0..count-1 (the library owns and frees the arrays).
std::unique_ptr<aiMesh> strip(unsigned count) {
    auto mesh = std::make_unique<aiMesh>();
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = count;
    mesh->mVertices = new aiVector3D[count];
    for (unsigned v = 0; v < count; ++v) {
        // Positions run in rows of 100, so vertex 250 stands at (50, 2, 0) and large strips keep
        // small coordinates.
        mesh->mVertices[v] = aiVector3D(static_cast<float>(v % 100), static_cast<float>(v / 100), 0.0f);
    }
    // The subtraction is unsigned, so count must be at least 2; the smallest strip used here has 3
    // vertices and one face.
    mesh->mNumFaces = count - 2;
    mesh->mFaces = new aiFace[count - 2];
    // Written as f + 2 < count to avoid a second unsigned subtraction. A count of 4 gives the
    // faces {0, 1, 2} and {1, 2, 3}.
    for (unsigned f = 0; f + 2 < count; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{f, f + 1, f + 2};
    }
    return mesh;
}

// The strip names each of its vertices, so its largest index is the vertex count minus one. With
// 65536 vertices that is 65535, the largest 16-bit value; one vertex more needs index 65536 and so
// the wider format.
TEST(ConverterPartsTest, IndicesAre16BitUpTo65536VerticesAnd32BitAbove) {
    for (const auto& [vertices, format] : std::vector<std::pair<unsigned, VertexAttribute::Format>>{
             {3, VertexAttribute::FORMAT_UINT16},
             {65536, VertexAttribute::FORMAT_UINT16},
             {65537, VertexAttribute::FORMAT_UINT32}}) {
        SCOPED_TRACE(vertices);
        const std::unique_ptr<aiMesh> mesh = strip(vertices);
        ::core::SmartPtr<norvo::scene::Node> holder(new norvo::scene::Node("holder"));
        norvo::importer::ImportReport report;
        const ::core::SmartPtr<norvo::scene::Mesh> frame =
            norvo::importer::convertMesh(*mesh, "strip", *holder, {}, report);
        const VertexAttribute& indices = frame->getMeshData()->getAttribute(norvo::geometry::INDEX);
        EXPECT_EQ(indices.getFormat(), format);
        // Fatal on a mismatch, because the byte offset read below is worked out from this count.
        // 65536 vertices give 3 * 65534 = 196602 indices.
        ASSERT_EQ(frame->getIndexCount(), static_cast<std::int32_t>(3 * (vertices - 2)));
        // The last triangle names the last vertex.
        const std::size_t last = static_cast<std::size_t>(frame->getIndexCount()) - 1;
        std::uint32_t value = 0;
        if (format == VertexAttribute::FORMAT_UINT16) {
            std::uint16_t narrow = 0;
            // Copied as bytes, so the host data needs no particular alignment. For 3 vertices,
            // last is 2, the offset is byte 4 and the value read is 2.
            std::memcpy(&narrow, indices.getHostData() + last * 2, 2);
            value = narrow;
        } else {
            std::memcpy(&value, indices.getHostData() + last * 4, 4);
        }
        EXPECT_EQ(value, vertices - 1);
    }
}

// Expected bone of each vertex: 0 has foot alone, 1 takes foot because 0.7 beats 0.3, 2 takes knee
// because 0.6 beats 0.4, and 3 has knee alone.
TEST(ConverterPartsTest, EachSkinnedVertexFollowsItsLargestWeightAndTheOthersAreCounted) {
    const std::unique_ptr<aiMesh> mesh = strip(4);
    mesh->mNumBones = 2;
    // The mesh's destructor frees this array, the bones and their weight arrays, so all of them
    // must come from new.
    mesh->mBones = new aiBone*[2];
    const char* names[2] = {"foot", "knee"};
    // The order here fixes the bone numbers checked below: foot is 0 and knee is 1.
    for (unsigned b = 0; b < 2; ++b) {
        mesh->mBones[b] = new aiBone();
        mesh->mBones[b]->mName = aiString(names[b]);
    }
    // Vertex 0: foot only; 1: foot 0.7, knee 0.3; 2: foot 0.4, knee 0.6; 3: knee only.
    mesh->mBones[0]->mNumWeights = 3;
    mesh->mBones[0]->mWeights = new aiVertexWeight[3]{{0, 1.0f}, {1, 0.7f}, {2, 0.4f}};
    mesh->mBones[1]->mNumWeights = 3;
    mesh->mBones[1]->mWeights = new aiVertexWeight[3]{{1, 0.3f}, {2, 0.6f}, {3, 1.0f}};
    ::core::SmartPtr<norvo::scene::Node> holder(new norvo::scene::Node("holder"));
    ::core::SmartPtr<norvo::scene::Node> foot(new norvo::scene::Node("foot"));
    ::core::SmartPtr<norvo::scene::Node> knee(new norvo::scene::Node("knee"));
    // The map holds plain pointers found by bone name; the smart pointers above must outlive the
    // conversion.
    const std::map<std::string, norvo::scene::Node*> nodes{{"foot", foot.get()}, {"knee", knee.get()}};
    norvo::importer::ImportReport report;
    const ::core::SmartPtr<norvo::scene::Mesh> frame = norvo::importer::convertMesh(*mesh, "leg", *holder, nodes, report);
    ASSERT_NE(frame->getSkin(), nullptr);
    EXPECT_EQ(frame->getSkin()->getRootParent(), holder.get());
    const VertexAttribute& bones = frame->getSkin()->getSkinData()->getBoneIndices();
    // One byte per vertex. The size is checked first because the next check reads four bytes
    // straight from the host data.
    ASSERT_EQ(bones.getHostDataSize(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(bones.getHostData(), bones.getHostData() + 4),
              (std::vector<std::uint8_t>{0, 0, 1, 1}));
    // Vertices 1 and 2 carry two weights each and are counted; 0 and 3 carry one and are not.
    EXPECT_EQ(report.mMultiWeightVertices, 2);
    // Vertices are counted under the bone they follow, not by weights: foot has three weights but
    // two vertices.
    EXPECT_EQ(frame->getSkin()->getSkinData()->getBone(0).getVertexCount(), 2);
    EXPECT_EQ(frame->getSkin()->getSkinData()->getBone(1).getVertexCount(), 2);
}

TEST(ConverterPartsTest, FilesOfAFailedRunAreRemovedAndThoseOfACommittedOneKept) {
    // The random suffix keeps runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("norvo-output-files-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string error;
    {
        // This object leaves its scope without commit(), so its destructor must take away a.png
        // although that write itself succeeded.
        norvo::importer::OutputFiles files;
        ASSERT_TRUE(files.writeBytes(folder / "a.png", bytes, error)) << error;
        EXPECT_TRUE(fs::exists(folder / "a.png"));
        // The callback sets a reason and returns false through the comma operator, standing in for
        // a writer that fails without creating a file.
        EXPECT_FALSE(files.writeWith(
            folder / "b.norvo", [](const fs::path&, std::string& reason) { return reason = "no", false; }, error));
    }
    EXPECT_TRUE(fs::is_empty(folder));
    {
        norvo::importer::OutputFiles files;
        ASSERT_TRUE(files.writeBytes(folder / "a.png", bytes, error)) << error;
        // After commit() the destructor leaves the file in place, which the size check outside the
        // scope confirms.
        files.commit();
    }
    EXPECT_EQ(fs::file_size(folder / "a.png"), 3u);
    fs::remove_all(folder);
}

} // namespace
