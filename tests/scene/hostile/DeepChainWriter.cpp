// Writes a hostile scene file: nodes 0 to count - 1 as top-level records in
// that order, node k's child list one back-reference to node k - 1, and a
// one-triangle mesh below node 0, so a viewer has something to draw at the
// bottom. Each record nests only two deep, yet the file holds one chain as
// deep as it has nodes, deeper than any recursion over it could go.
// norvo_deep_chain_writer <file> <count>

#include "core/Exception.h"
#include "geometry/AttributeValues.h"
#include "geometry/TriangleMeshData.h"
#include "model/Mesh.h"
#include "shading/StandardMaterial.h"
#include "object/FileStream.h"
#include "object/Serializer.h"
#include "scene/Node.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: norvo_deep_chain_writer <file> <count>\n");
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    if (count < 1) {
        std::fprintf(stderr, "norvo_deep_chain_writer: the count must be at least 1\n");
        return 2;
    }
    try {
        std::vector<::core::SmartPtr<norvo::scene::Node>> nodes;
        nodes.reserve(static_cast<std::size_t>(count));
        for (long k = 0; k < count; ++k) {
            nodes.emplace_back(new norvo::scene::Node("n" + std::to_string(k)));
            if (k > 0) {
                nodes.back()->attachChild(nodes[static_cast<std::size_t>(k) - 1].get());
            }
        }
        namespace geometry = norvo::geometry;
        using geometry::VertexAttribute;
        ::core::SmartPtr<geometry::TriangleMeshData> data(new geometry::TriangleMeshData);
        norvo::testing::setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                                         {-10, -10, 50, 10, -10, 50, 0, 10, 50});
        norvo::testing::setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1,
                                                 VertexAttribute::FORMAT_UINT16, {0, 1, 2, 0, 2, 1});
        data->setMask((1u << geometry::POSITION) | (1u << geometry::INDEX));
        ::core::SmartPtr<norvo::scene::Mesh> mesh(new norvo::scene::Mesh("bottom"));
        mesh->setMeshData(data.get());
        mesh->setRangeValues({0, 6, 6, 0, 0});
        ::core::SmartPtr<norvo::renderer::Material> material(new norvo::renderer::StandardMaterial);
        mesh->setMaterial(material.get());
        nodes.front()->attachChild(mesh.get());
        norvo::stream::FileStream out(argv[1], norvo::stream::FileStream::Mode::WRITE);
        ::core::SmartPtr<norvo::core::Serializer> writer = norvo::core::Serializer::withRegisteredFactories();
        // Shared, in order: each child was written before its parent, so
        // the parent names it by a back-reference.
        for (const auto& node : nodes) {
            norvo::core::writeObject(*writer, node.get(), out, true);
        }
        std::printf("wrote %ld nodes to %s\n", count, argv[1]);
    } catch (const ::core::Exception& exception) {
        std::fprintf(stderr, "norvo_deep_chain_writer: %s\n", exception.getMessage().c_str());
        return 1;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "norvo_deep_chain_writer: %s\n", exception.what());
        return 1;
    }
    return 0;
}
