// norvo-hostile-scenes FOLDER: writes scene files that a hostile or broken
// writer could produce, built with the engine's own classes and written by
// its own writer, for the viewer to open without harm: index values past
// the vertices in shared mesh data, vertex arrays OpenGL refuses, texture
// extents beyond any budget, stage modes and texture kinds outside their
// ranges, and a scene of four large (but small on disk) PNG textures.

#include "core/Exception.h"
#include "examples/scenes/ExampleScenes.h"
#include "geometry/AttributeValues.h"
#include "geometry/AttributeMapping.h"
#include "geometry/TriangleMeshData.h"
#include "geometry/VertexAttribute.h"
#include "model/Mesh.h"
#include "object/IOException.h"
#include "os/Images.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/Transform.h"
#include "scene/properties/TextureProperty.h"
#include "shading/StandardMaterial.h"
#include "texture/PixelFormat.h"
#include "texture/Stage.h"
#include "texture/Texture.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::VertexAttribute;
namespace geometry = norvo::geometry;
namespace scene = norvo::scene;
namespace texture = norvo::texture;

using norvo::testing::setValues;

constexpr std::uint32_t kQuadMask = geometry::attributeMask(geometry::POSITION) |
                                    geometry::attributeMask(geometry::NORMAL) |
                                    geometry::attributeMask(geometry::TEXCOORD0) |
                                    geometry::attributeMask(geometry::INDEX);

// A quad in the xy plane facing the camera, with 16-bit indices.
SmartPtr<geometry::TriangleMeshData> quadData(float x) {
    SmartPtr<geometry::TriangleMeshData> data(new geometry::TriangleMeshData);
    setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                {x, -1, 0, x + 2, -1, 0, x + 2, 1, 0, x, 1, 0});
    setValues<float>(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32,
                {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    setValues<float>(data->getAttribute(geometry::TEXCOORD0), 2, VertexAttribute::FORMAT_FLOAT32,
                {0, 0, 1, 0, 1, 1, 0, 1});
    setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16, {0, 1, 2, 0, 2, 3});
    data->setMask(kQuadMask);
    data->setVertexCount(4);
    data->setActiveVertexCount(4);
    data->setIndexCount(6);
    data->setActiveIndexCount(6);
    return data;
}

SmartPtr<scene::Mesh> meshOf(const std::string& name, geometry::MeshData* data, std::int32_t first,
                             std::int32_t count) {
    SmartPtr<scene::Mesh> mesh(new scene::Mesh(name));
    mesh->setRangeValues({first, count, count, 0, 0});
    mesh->setIndexStart(first);
    mesh->setMeshData(data);
    mesh->setMaterial(SmartPtr<norvo::renderer::Material>(new norvo::renderer::StandardMaterial).get());
    scene::Sphere bound;
    bound.mRadius = 100.0f;
    mesh->setModelBound(bound);
    return mesh;
}

// Cameras look and lights shine along their +z: turned half about y, at
// z = distance, they face the quads (which face +z).
scene::Transform facingTheQuads(float distance) {
    scene::Transform t = scene::makeTranslation(0.0f, 0.0f, distance);
    t.mMatrix[0][0] = -1.0f;
    t.mMatrix[2][2] = -1.0f;
    return t;
}

SmartPtr<scene::Node> rootWithCamera(const std::string& name) {
    SmartPtr<scene::Node> root(new scene::Node(name));
    SmartPtr<scene::Camera> camera(new scene::Camera(name + ".camera"));
    camera->setPerspective(60.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    camera->setLocalTransform(facingTheQuads(6.0f));
    root->attachChild(camera.get());
    return root;
}

// A light from the camera's side for everything below the root: added last,
// so that it targets the meshes attached before.
SmartPtr<scene::Node> lit(SmartPtr<scene::Node> root) {
    SmartPtr<scene::FX> light(new scene::FX(root->getName() + ".light", scene::Effect::KIND_DIRECTIONAL));
    light->setLocalTransform(facingTheQuads(6.0f));
    root->attachChild(light.get());
    light->addTarget(*root);
    return root;
}

void textureStage(scene::Mesh& mesh, std::int32_t stage, texture::Texture* texture, std::int32_t mode = 0) {
    auto* property = new scene::properties::TextureProperty(mesh.getName() + ".textures");
    property->getStage(stage)->setTexture(texture);
    if (mode != 0) {
        property->getStage(stage)->setMode(mode);
    }
    mesh.setProperty(property);
}

SmartPtr<texture::Texture> textureOf(const std::string& name, std::int32_t kind, std::int32_t format,
                                     std::int32_t width, std::int32_t height, std::int32_t depth = 0) {
    SmartPtr<texture::Texture> t(new texture::Texture(name));
    t->setMode(kind);
    t->setFormat(format);
    t->setExtents(width, height, depth);
    t->setMipMap(false);
    return t;
}

// Two meshes of one mesh data whose indices live only in a buffer object
// once drawn; the second one's range names vertex 50,000,000.
SmartPtr<scene::Node> sharedIndices() {
    SmartPtr<scene::Node> root = rootWithCamera("shared_indices");
    SmartPtr<geometry::TriangleMeshData> data = quadData(-1.0f);
    setValues<std::uint32_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT32,
                        {0, 1, 2, 0, 2, 3, 0, 1, 50000000});
    data->getAttribute(geometry::INDEX).setKeepHostData(false);
    data->setIndexCount(9);
    data->setActiveIndexCount(9);
    root->attachChild(meshOf("first", data.get(), 0, 6).get());
    root->attachChild(meshOf("second", data.get(), 6, 3).get());
    return root;
}

// A quad, then a mesh of 1-component positions and indices up to 999, then
// one of 1-component normals and 2-component colours, then one of signed
// 16-bit indices (drawn) and one of float indices (not drawn).
SmartPtr<scene::Node> refusedArrays() {
    SmartPtr<scene::Node> root = rootWithCamera("refused_arrays");
    root->attachChild(meshOf("quad", quadData(-3.0f).get(), 0, 6).get());

    SmartPtr<geometry::TriangleMeshData> thin(new geometry::TriangleMeshData);
    std::vector<float> positions(1000);
    std::vector<std::uint16_t> indices(999);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = static_cast<float>(i) * 0.001f;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint16_t>(i + 1);
    }
    setValues<float>(thin->getAttribute(geometry::POSITION), 1, VertexAttribute::FORMAT_FLOAT32, positions);
    setValues<std::uint16_t>(thin->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16, indices);
    thin->setMask(geometry::attributeMask(geometry::POSITION) | geometry::attributeMask(geometry::INDEX));
    root->attachChild(meshOf("thin", thin.get(), 0, 999).get());

    SmartPtr<geometry::TriangleMeshData> normals = quadData(-1.0f);
    setValues<float>(normals->getAttribute(geometry::NORMAL), 1, VertexAttribute::FORMAT_FLOAT32, {1, 1, 1, 1});
    setValues<std::uint8_t>(normals->getAttribute(geometry::COLOR), 2, VertexAttribute::FORMAT_UINT8,
                       {255, 0, 255, 0, 255, 0, 255, 0});
    normals->setMask(kQuadMask | geometry::attributeMask(geometry::COLOR));
    root->attachChild(meshOf("normals", normals.get(), 0, 6).get());

    SmartPtr<geometry::TriangleMeshData> signedIndices = quadData(1.0f);
    setValues<std::int16_t>(signedIndices->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_INT16,
                       {0, 1, 2, 0, 2, 3});
    root->attachChild(meshOf("signed", signedIndices.get(), 0, 6).get());

    SmartPtr<geometry::TriangleMeshData> floatIndices = quadData(3.0f);
    setValues<float>(floatIndices->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_FLOAT32, {0, 1, 2, 0, 2, 3});
    root->attachChild(meshOf("float", floatIndices.get(), 0, 6).get());
    return root;
}

// Textures whose extents come only from the file: 8192 x 8192 float RGBA
// (1 GiB), 16384 x 16384 RGBA (1 GiB) and a 2048-cubed luminance volume.
SmartPtr<scene::Node> hugeTextures() {
    SmartPtr<scene::Node> root = rootWithCamera("huge_textures");
    const std::vector<SmartPtr<texture::Texture>> textures = {
        textureOf("huge.float", texture::Texture::kMode2D, texture::BF_RGBA_FP32, 8192, 8192),
        textureOf("huge.rgba", texture::Texture::kMode2D, texture::BF_RGBA, 16384, 16384),
        textureOf("huge.volume", texture::Texture::kMode3D, texture::BF_LUMINANCE, 2048, 2048, 2048),
    };
    float x = -3.0f;
    for (const auto& t : textures) {
        SmartPtr<scene::Mesh> mesh = meshOf(t->getName() + ".mesh", quadData(x).get(), 0, 6);
        textureStage(*mesh, 0, t.get());
        root->attachChild(mesh.get());
        x += 2.0f;
    }
    return root;
}

// The first mesh has a stage mode of 99 and a texture of kind 9; the three
// after it must be drawn where they are, not with its matrix.
SmartPtr<scene::Node> badStages() {
    SmartPtr<scene::Node> root = rootWithCamera("bad_stages");
    SmartPtr<scene::Mesh> first = meshOf("bad.mode", quadData(-4.0f).get(), 0, 6);
    first->setLocalTransform(scene::makeTranslation(0.0f, 0.5f, 0.0f));
    textureStage(*first, 0, textureOf("bad.kind", 9, texture::BF_RGBA, 4, 4).get(), 99);
    root->attachChild(first.get());
    for (int i = 0; i < 3; ++i) {
        root->attachChild(meshOf("after." + std::to_string(i), quadData(-2.0f + 2.0f * i).get(), 0, 6).get());
    }
    return root;
}

// Four quads, each with its own 8192 x 8192 PNG of zeros.
SmartPtr<scene::Node> bigPngs() {
    SmartPtr<scene::Node> root = rootWithCamera("big_pngs");
    for (int i = 0; i < 4; ++i) {
        const std::string name = "big" + std::to_string(i) + ".png";
        SmartPtr<scene::Mesh> mesh = meshOf(name + ".mesh", quadData(-4.0f + 2.0f * i).get(), 0, 6);
        SmartPtr<texture::Texture> t = textureOf(name, texture::Texture::kMode2D, texture::BF_RGB, 8192, 8192);
        t->setMipMap(true);
        textureStage(*mesh, 0, t.get());
        root->attachChild(mesh.get());
    }
    return root;
}

void writeBigPngs(const std::filesystem::path& folder) {
    const std::filesystem::path first = folder / "big0.png";
    if (!std::filesystem::exists(first)) {
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(8192) * 8192 * 3, 0);
        std::string reason;
        if (!norvo::os::Images::instance().writePng(first.string(), {zeros.data(), 8192, 8192, 8192 * 3, 3},
                                                    reason)) {
            throw norvo::stream::IOException("%s", reason.c_str());
        }
    }
    for (int i = 1; i < 4; ++i) {
        std::filesystem::copy_file(first, folder / ("big" + std::to_string(i) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: norvo-hostile-scenes FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    try {
        std::filesystem::create_directories(folder);
        const std::vector<std::pair<const char*, std::function<SmartPtr<scene::Node>()>>> scenes = {
            {"shared_indices.norvo", sharedIndices}, {"refused_arrays.norvo", refusedArrays},
            {"huge_textures.norvo", hugeTextures},   {"bad_stages.norvo", badStages},
            {"big_pngs.norvo", bigPngs},
        };
        for (const auto& [name, make] : scenes) {
            norvo::examples::writeScene(*lit(make()), folder / name);
            std::printf("wrote %s\n", (folder / name).string().c_str());
        }
        writeBigPngs(folder);
    } catch (const ::core::Exception& e) {
        std::fprintf(stderr, "norvo-hostile-scenes: %s\n", e.getMessage().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvo-hostile-scenes: %s\n", e.what());
        return 1;
    }
    return 0;
}
