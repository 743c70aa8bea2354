#include "examples/scenes/ExampleScenes.h"

#include "geometry/AttributeMapping.h"
#include "geometry/TriangleMeshData.h"
#include "geometry/VertexAttribute.h"
#include "model/BoneFrames.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "model/SkinPartitionList.h"
#include "object/FileStream.h"
#include "object/IOException.h"
#include "object/Serializer.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/Transform.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/StandardMaterial.h"
#include "texture/PixelFormat.h"
#include "texture/Stage.h"
#include "texture/Texture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

namespace norvo::examples {

namespace {

using ::core::SmartPtr;
using geometry::VertexAttribute;
using scene::Transform;
using Vec3 = std::array<float, 3>;
using Rgb = std::array<std::uint8_t, 3>;

// ---- small vector helpers (sqrt is exact-rounded everywhere; no trigonometry)

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 normalized(const Vec3& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The frame's axes as rows (row-vector convention), the position in row 3.
Transform fromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& position) {
    Transform t;
    for (std::size_t c = 0; c < 3; ++c) {
        t.mMatrix[0][c] = x[c];
        t.mMatrix[1][c] = y[c];
        t.mMatrix[2][c] = z[c];
        t.mMatrix[3][c] = position[c];
    }
    return t;
}

// A frame at position whose local z axis is along zAxis: cameras look and
// lights shine along their +z (the camera's projection mirrors x, so its x
// axis points to the left of the picture). The x axis stays horizontal.
Transform orientedAlong(const Vec3& position, const Vec3& zAxis) {
    const Vec3 z = normalized(zAxis);
    const Vec3 x = normalized(cross({0.0f, 1.0f, 0.0f}, z));
    const Vec3 y = cross(z, x);
    return fromAxes(x, y, z, position);
}

// A camera at eye looking at target.
Transform lookAt(const Vec3& eye, const Vec3& target) {
    return orientedAlong(eye, {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
}

// Rotations by an angle given as its cosine and sine (exact literals).
Transform rotationX(float c, float s) {
    return fromAxes({1, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0});
}
Transform rotationY(float c, float s) {
    return fromAxes({c, 0, -s}, {0, 1, 0}, {s, 0, c}, {0, 0, 0});
}
Transform rotationZ(float c, float s) {
    return fromAxes({c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, 0});
}

// ---- geometry

// Triangle mesh arrays before they go into mesh data.
struct Arrays {
    std::vector<float> mPositions;
    std::vector<float> mNormals;
    std::vector<float> mTexCoords;
    std::vector<std::uint16_t> mIndices;

    std::int32_t vertexCount() const { return static_cast<std::int32_t>(mPositions.size() / 3); }

    // A quad from its four corners counter-clockwise (seen from the front),
    // texture coordinates (0,0) (s,0) (s,t) (0,t): t grows from the first
    // edge to the third, so an image shows upright when corner 0 is its
    // bottom left.
    void addQuad(const std::array<Vec3, 4>& corners, const Vec3& normal, float s = 1.0f, float t = 1.0f) {
        const auto first = static_cast<std::uint16_t>(vertexCount());
        const float uv[4][2] = {{0.0f, 0.0f}, {s, 0.0f}, {s, t}, {0.0f, t}};
        for (std::size_t i = 0; i < 4; ++i) {
            mPositions.insert(mPositions.end(), corners[i].begin(), corners[i].end());
            mNormals.insert(mNormals.end(), normal.begin(), normal.end());
            mTexCoords.insert(mTexCoords.end(), uv[i], uv[i] + 2);
        }
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) {
            mIndices.push_back(static_cast<std::uint16_t>(first + i));
        }
    }

    // An axis-aligned box from lo to hi, each face textured once: the four
    // sides upright with +y up, the top with -z up and the bottom with +z up,
    // seen from outside.
    void addBox(const Vec3& lo, const Vec3& hi) {
        const float x0 = lo[0], y0 = lo[1], z0 = lo[2];
        const float x1 = hi[0], y1 = hi[1], z1 = hi[2];
        addQuad({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 1});   // front
        addQuad({{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}}, {0, 0, -1});  // back
        addQuad({{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}}, {1, 0, 0});   // right
        addQuad({{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}}, {-1, 0, 0});  // left
        addQuad({{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}}, {0, 1, 0});   // top
        addQuad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0});  // bottom
    }
};

template <typename T>
void fill(VertexAttribute& attribute, std::int32_t components, VertexAttribute::Format format,
          const std::vector<T>& values) {
    const auto length = static_cast<std::int32_t>(values.size()) / components;
    attribute.setLayout(length, components, static_cast<std::int32_t>(sizeof(T)) * components, format);
    std::memcpy(attribute.getHostData(), values.data(), values.size() * sizeof(T));
}

SmartPtr<geometry::TriangleMeshData> makeMeshData(const Arrays& arrays) {
    SmartPtr<geometry::TriangleMeshData> data(new geometry::TriangleMeshData);
    fill(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32, arrays.mPositions);
    fill(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32, arrays.mNormals);
    fill(data->getAttribute(geometry::TEXCOORD0), 2, VertexAttribute::FORMAT_FLOAT32, arrays.mTexCoords);
    fill(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16, arrays.mIndices);
    data->setMask(geometry::attributeMask(geometry::POSITION) | geometry::attributeMask(geometry::NORMAL) |
                  geometry::attributeMask(geometry::TEXCOORD0) | geometry::attributeMask(geometry::INDEX));
    const std::int32_t vertices = arrays.vertexCount();
    const auto indices = static_cast<std::int32_t>(arrays.mIndices.size());
    data->setVertexCount(vertices);
    data->setActiveVertexCount(vertices);
    data->setIndexCount(indices);
    data->setActiveIndexCount(indices);
    return data;
}

// The sphere around the arrays' bounding box: loose, but it holds them.
scene::Sphere boundOf(const Arrays& arrays) {
    Vec3 lo = {arrays.mPositions[0], arrays.mPositions[1], arrays.mPositions[2]};
    Vec3 hi = lo;
    for (std::size_t i = 0; i < arrays.mPositions.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], arrays.mPositions[i + c]);
            hi[c] = std::max(hi[c], arrays.mPositions[i + c]);
        }
    }
    scene::Sphere bound;
    Vec3 half{};
    for (std::size_t c = 0; c < 3; ++c) {
        bound.mCentre[c] = (lo[c] + hi[c]) * 0.5f;
        half[c] = (hi[c] - lo[c]) * 0.5f;
    }
    bound.mRadius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    return bound;
}

// ---- scene parts

SmartPtr<texture::Texture> pngTexture(const char* name, std::int32_t width, std::int32_t height,
                                      std::int32_t format) {
    // Only the name and sampling are stored; the pixels come from the file
    // through the texture pool's resolvers when the scene is read.
    SmartPtr<texture::Texture> texture(new texture::Texture(name));
    texture->setMode(texture::Texture::kMode2D);
    texture->setFormat(format);
    texture->setExtents(width, height);
    texture->setFiltering(texture::Texture::kFilteringLinear);
    texture->setMipMap(true);
    return texture;
}

// Diffuse white with a little ambient; specular as given (0 for none).
scene::properties::MaterialProperty* material(const char* name, float ambient, float specular, float shininess) {
    auto* property = new scene::properties::MaterialProperty(name);
    for (std::size_t c = 0; c < 3; ++c) {
        property->mAmbient[c] = ambient;
        property->mSpecular[c] = specular;
    }
    property->setShininess(shininess);
    return property;
}

SmartPtr<scene::Mesh> makeMesh(const char* name, const Arrays& arrays) {
    SmartPtr<scene::Mesh> mesh(new scene::Mesh(name));
    const auto indices = static_cast<std::int32_t>(arrays.mIndices.size());
    mesh->setRangeValues({0, indices, indices, 0, 0});
    mesh->setMeshData(makeMeshData(arrays).get());
    mesh->setModelBound(boundOf(arrays));
    return mesh;
}

SmartPtr<scene::Camera> makeCamera(const char* name, const Transform& placement, float fieldOfView) {
    SmartPtr<scene::Camera> camera(new scene::Camera(name));
    camera->setPerspective(fieldOfView, 4.0f / 3.0f, 1.0f, 100.0f);
    camera->setLocalTransform(placement);
    return camera;
}

SmartPtr<scene::FX> makeLight(const char* name, std::int32_t kind, const Transform& placement) {
    SmartPtr<scene::FX> light(new scene::FX(name, kind));
    light->setLocalTransform(placement);
    return light;
}

void attach(scene::Node& parent, scene::Frame* child) {
    if (!parent.attachChild(child)) {
        throw ::core::IllegalStateException("Unable to attach '%s' to '%s'", child->getName().c_str(),
                                            parent.getName().c_str());
    }
}

void addTarget(scene::FX& light, scene::Frame& frame) {
    if (!light.addTarget(frame)) {
        throw ::core::IllegalStateException("Unable to make '%s' a target of light '%s'", frame.getName().c_str(),
                                            light.getName().c_str());
    }
}

// ---- texture images (integer arithmetic only)

TextureImage makeImage(std::string name, std::int32_t width, std::int32_t height, std::int32_t channels) {
    TextureImage image;
    image.mName = std::move(name);
    image.mWidth = width;
    image.mHeight = height;
    image.mChannels = channels;
    image.mPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                         static_cast<std::size_t>(channels));
    return image;
}

template <typename Colour>
void forEachPixel(TextureImage& image, Colour colour) {
    std::size_t offset = 0;
    for (std::int32_t y = 0; y < image.mHeight; ++y) {
        for (std::int32_t x = 0; x < image.mWidth; ++x) {
            const std::array<std::uint8_t, 4> rgba = colour(x, y);
            for (std::int32_t c = 0; c < image.mChannels; ++c) {
                image.mPixels[offset++] = rgba[static_cast<std::size_t>(c)];
            }
        }
    }
}

} // namespace

os::ImageRows TextureImage::rows() const {
    return {mPixels.data(), mWidth, mHeight, static_cast<std::int64_t>(mWidth) * mChannels, mChannels};
}

std::vector<TextureImage> makeTextureImages() {
    std::vector<TextureImage> images;

    // 4 x 4 cells of 16 texels, orange and cream, with the image's top-left
    // cell blue: it shows which way up a face carries the image.
    TextureImage checker = makeImage(kCheckerTexture, 64, 64, 3);
    forEachPixel(checker, [](std::int32_t x, std::int32_t y) -> std::array<std::uint8_t, 4> {
        if (x < 16 && y < 16) {
            return {40, 80, 200, 255};
        }
        return ((x / 16 + y / 16) % 2 == 0) ? std::array<std::uint8_t, 4>{230, 110, 30, 255}
                                            : std::array<std::uint8_t, 4>{245, 235, 210, 255};
    });
    images.push_back(std::move(checker));

    // Floor and block tiles: grey-green squares with dark grout.
    TextureImage tile = makeImage(kTileTexture, 32, 32, 3);
    forEachPixel(tile, [](std::int32_t x, std::int32_t y) -> std::array<std::uint8_t, 4> {
        if (x % 16 == 0 || y % 16 == 0) {
            return {60, 64, 60, 255};
        }
        const auto shade = static_cast<std::uint8_t>(150 + ((x / 16 + y / 16) % 2) * 40);
        return {static_cast<std::uint8_t>(shade - 20), shade, static_cast<std::uint8_t>(shade - 10), 255};
    });
    images.push_back(std::move(tile));

    // A sky: deep blue at the top, pale at the horizon, dark ground below.
    TextureImage sky = makeImage(kReflectionTexture, 32, 32, 3);
    forEachPixel(sky, [](std::int32_t, std::int32_t y) -> std::array<std::uint8_t, 4> {
        if (y >= 20) {
            return {70, 60, 50, 255};
        }
        return {static_cast<std::uint8_t>(40 + y * 10), static_cast<std::uint8_t>(90 + y * 8), 240, 255};
    });
    images.push_back(std::move(sky));

    // Where the reflection shows: bands of full and no reflection, in the
    // alpha channel and the colour alike.
    TextureImage mask = makeImage(kMaskTexture, 32, 32, 4);
    forEachPixel(mask, [](std::int32_t, std::int32_t y) -> std::array<std::uint8_t, 4> {
        const std::uint8_t v = ((y / 8) % 2 == 0) ? 255 : 0;
        return {v, v, v, v};
    });
    images.push_back(std::move(mask));
    return images;
}

SmartPtr<scene::Node> makeCubeScene() {
    SmartPtr<scene::Node> root(new scene::Node("cube.scene"));

    SmartPtr<scene::Camera> camera = makeCamera("cube.camera", lookAt({0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f}), 30.0f);
    attach(*root, camera.get());

    // The sun comes from above, to the left and behind the camera.
    SmartPtr<scene::FX> sun =
        makeLight("cube.sun", scene::Effect::KIND_DIRECTIONAL, orientedAlong({0.0f, 0.0f, 0.0f}, {2.0f, -3.0f, -4.0f}));
    attach(*root, sun.get());

    Arrays box;
    box.addBox({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    SmartPtr<scene::Mesh> cube = makeMesh("cube", box);
    // Turned 30 degrees about y, then tipped 20 degrees towards the camera,
    // so that three faces show.
    cube->setLocalTransform(
        scene::composeFull(rotationY(0.8660254f, 0.5f), rotationX(0.9396926f, 0.34202015f)));
    cube->setMaterial(SmartPtr<renderer::Material>(new renderer::StandardMaterial).get());
    cube->setProperty(material("cube.material", 0.25f, 0.0f, 1.0f));
    auto* textures = new scene::properties::TextureProperty("cube.textures");
    textures->getStage(0)->setTexture(pngTexture(kCheckerTexture, 64, 64, texture::BF_RGB).get());
    cube->setProperty(textures);
    attach(*root, cube.get());

    addTarget(*sun, *root);
    return root;
}

SmartPtr<scene::Node> makeArmScene() {
    SmartPtr<scene::Node> root(new scene::Node("arm.scene"));

    SmartPtr<scene::Camera> camera = makeCamera("arm.camera", lookAt({3.5f, 1.5f, 16.0f}, {3.5f, 1.5f, 0.0f}), 30.0f);
    attach(*root, camera.get());
    SmartPtr<scene::FX> sun =
        makeLight("arm.sun", scene::Effect::KIND_DIRECTIONAL, orientedAlong({0.0f, 0.0f, 0.0f}, {-1.0f, -2.0f, -4.0f}));
    attach(*root, sun.get());

    // The bones: the shoulder at the origin, the elbow 4 along x, turned
    // 45 degrees about z (the forearm points up and to the right).
    SmartPtr<scene::Node> shoulder(new scene::Node("arm.shoulder"));
    SmartPtr<scene::Node> elbow(new scene::Node("arm.elbow"));
    elbow->setLocalTransform(scene::composeFull(rotationZ(0.70710677f, 0.70710677f),
                                                scene::makeTranslation(4.0f, 0.0f, 0.0f)));
    attach(*shoulder, elbow.get());
    attach(*root, shoulder.get());

    // The mesh, in the skin's space (the root's): the upper arm from x 0 to
    // 4 follows the shoulder, the forearm from 4 to 8 the elbow.
    Arrays arm;
    arm.addBox({0.0f, -0.5f, -0.5f}, {4.0f, 0.5f, 0.5f});
    const std::int32_t upperVertices = arm.vertexCount();
    arm.addBox({4.0f, -0.45f, -0.45f}, {8.0f, 0.45f, 0.45f});
    const std::int32_t vertices = arm.vertexCount();
    SmartPtr<scene::Mesh> mesh = makeMesh("arm.mesh", arm);
    mesh->setMaterial(SmartPtr<renderer::Material>(new renderer::StandardMaterial).get());
    mesh->setProperty(material("arm.material", 0.3f, 0.4f, 24.0f));
    auto* textures = new scene::properties::TextureProperty("arm.textures");
    textures->getStage(0)->setTexture(pngTexture(kTileTexture, 32, 32, texture::BF_RGB).get());
    mesh->setProperty(textures);

    SmartPtr<geometry::BoneFrames> bones(new geometry::BoneFrames);
    bones->setCount(2);
    bones->setFrame(0, shoulder.get());
    bones->setFrame(1, elbow.get());

    SmartPtr<geometry::SkinData> skinData(new geometry::SkinData);
    skinData->setBoneCount(2);
    skinData->setMaxBonesPerVertex(1);
    skinData->setMaxBonesPerPartition(2);
    // Skin space to each bone's rest space: the shoulder rests at the
    // origin, the elbow 4 along x, unturned.
    skinData->getBone(1).mSkinToBone = scene::makeTranslation(-4.0f, 0.0f, 0.0f);
    std::vector<std::uint8_t> boneIndices;
    for (std::int32_t v = 0; v < vertices; ++v) {
        const std::int32_t bone = v < upperVertices ? 0 : 1;
        boneIndices.push_back(static_cast<std::uint8_t>(bone));
        skinData->getBone(bone).mVertexData.push_back({v, 1.0f});
    }
    skinData->getBone(0).mBound = {{2.0f, 0.0f, 0.0f}, 2.1213204f};
    skinData->getBone(1).mBound = {{2.0f, 0.0f, 0.0f}, 2.1213204f};
    VertexAttribute& indices = skinData->getBoneIndices();
    fill(indices, 1, VertexAttribute::FORMAT_UINT8, boneIndices);
    indices.setMapping(geometry::BLEND_INDEX);
    indices.setStorageMask(VertexAttribute::STORAGE_KEEP_HOST);
    // One partition for shader skinning: both bones, every triangle.
    auto partitions = std::make_unique<geometry::SkinPartitionList>(0);
    geometry::SkinPartition& partition = partitions->addPartition();
    partition.getBoneIndexList().values() = {0, 1};
    const auto indexCount = static_cast<std::int32_t>(arm.mIndices.size());
    for (std::int32_t triangle = 0; triangle < indexCount / 3; ++triangle) {
        partition.getTriangleIndexList().values().push_back(triangle);
    }
    partition.setTriangleIndexStart(0);
    partition.setTriangleIndexCount(indexCount);
    skinData->addPartitionList(std::move(partitions));

    SmartPtr<geometry::Skin> skin(new geometry::Skin);
    skin->setSkinningMode(geometry::Skin::SKIN_NORMALS);
    skin->setRootParent(root.get());
    skin->setBoneFrames(bones.get());
    skin->setSkinData(skinData.get());
    // Every vertex follows its one bone with its full weight; the weights
    // also tell the major-bone search which bones move the mesh.
    geometry::MeshData& meshData = *mesh->getMeshData();
    fill(meshData.getAttribute(geometry::BLEND_WEIGHT), 1, VertexAttribute::FORMAT_FLOAT32,
         std::vector<float>(static_cast<std::size_t>(vertices), 1.0f));
    meshData.setMask(meshData.getMask() | geometry::attributeMask(geometry::BLEND_WEIGHT));
    skin->markDeformedAttributes(meshData);
    meshData.setSkinned(true);
    mesh->setSkin(skin.get());
    attach(*root, mesh.get());

    addTarget(*sun, *root);
    return root;
}

SmartPtr<scene::Node> makeLightsScene() {
    SmartPtr<scene::Node> root(new scene::Node("lights.scene"));

    SmartPtr<scene::Camera> camera = makeCamera("lights.camera", lookAt({0.0f, 4.0f, 10.0f}, {0.0f, 0.0f, 0.0f}), 35.0f);
    attach(*root, camera.get());

    // A low sun from the right and a lamp above the front left corner.
    SmartPtr<scene::FX> sun = makeLight("lights.sun", scene::Effect::KIND_DIRECTIONAL,
                                        orientedAlong({0.0f, 0.0f, 0.0f}, {-4.0f, -1.0f, -1.0f}));
    attach(*root, sun.get());
    SmartPtr<scene::FX> lamp =
        makeLight("lights.lamp", scene::Effect::KIND_POINT, scene::makeTranslation(-3.0f, 3.0f, 3.0f));
    attach(*root, lamp.get());

    // The floor: plain material, the tile texture repeated four times.
    Arrays floorArrays;
    floorArrays.addQuad({{{-4.0f, -1.0f, 4.0f}, {4.0f, -1.0f, 4.0f}, {4.0f, -1.0f, -4.0f}, {-4.0f, -1.0f, -4.0f}}},
                        {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f);
    SmartPtr<scene::Mesh> floorMesh = makeMesh("lights.floor", floorArrays);
    floorMesh->setMaterial(SmartPtr<renderer::Material>(new renderer::StandardMaterial).get());
    floorMesh->setProperty(material("lights.floor.material", 0.2f, 0.0f, 1.0f));
    auto* floorTextures = new scene::properties::TextureProperty("lights.floor.textures");
    floorTextures->getStage(0)->setTexture(pngTexture(kTileTexture, 32, 32, texture::BF_RGB).get());
    floorMesh->setProperty(floorTextures);
    attach(*root, floorMesh.get());

    // The block: its own texture property has a reflection (stage 4) and a
    // mask (stage 6), so the standard material draws it with the reflection
    // mask shader.
    Arrays blockArrays;
    blockArrays.addBox({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    SmartPtr<scene::Mesh> block = makeMesh("lights.block", blockArrays);
    block->setLocalTransform(rotationY(0.8f, 0.6f));
    block->setProperty(material("lights.block.material", 0.2f, 0.8f, 40.0f));
    auto* blockTextures = new scene::properties::TextureProperty("lights.block.textures");
    blockTextures->getStage(0)->setTexture(pngTexture(kCheckerTexture, 64, 64, texture::BF_RGB).get());
    texture::Stage* reflection = blockTextures->getStage(4);
    reflection->setTexture(pngTexture(kReflectionTexture, 32, 32, texture::BF_RGB).get());
    blockTextures->getStage(6)->setTexture(pngTexture(kMaskTexture, 32, 32, texture::BF_RGBA).get());
    // The properties first: the material chooses its shader from them.
    block->setProperty(blockTextures);
    block->setMaterial(SmartPtr<renderer::Material>(new renderer::StandardMaterial).get());
    attach(*root, block.get());

    addTarget(*sun, *root);
    addTarget(*lamp, *root);
    return root;
}

std::vector<ExampleScene> makeExampleScenes() {
    std::vector<ExampleScene> scenes;
    scenes.push_back({"cube.norvo", makeCubeScene()});
    scenes.push_back({"arm.norvo", makeArmScene()});
    scenes.push_back({"lights.norvo", makeLightsScene()});
    return scenes;
}

void writeScene(const scene::Node& root, const std::filesystem::path& path) {
    ::core::SmartPtr<core::Serializer> serializer = core::Serializer::withRegisteredFactories();
    stream::FileStream file(path, stream::FileStream::Mode::WRITE);
    core::writeObject(*serializer, &root, file, true);
    if (!file.flush()) {
        throw stream::IOException("Unable to write file '%s'", path.string().c_str());
    }
}

std::vector<std::filesystem::path> writeExampleScenes(const std::filesystem::path& folder) {
    const std::filesystem::path textures = folder / kTextureFolder;
    std::error_code error;
    std::filesystem::create_directories(textures, error);
    if (error) {
        throw stream::IOException("Unable to create folder '%s': %s", textures.string().c_str(),
                                  error.message().c_str());
    }
    std::vector<std::filesystem::path> written;
    for (const ExampleScene& scene : makeExampleScenes()) {
        const std::filesystem::path path = folder / scene.mFileName;
        writeScene(*scene.mRoot, path);
        written.push_back(path);
    }
    for (const TextureImage& image : makeTextureImages()) {
        const std::filesystem::path path = textures / image.mName;
        std::string reason;
        if (!os::Images::instance().writePng(path.string(), image.rows(), reason)) {
            throw stream::IOException("%s", reason.c_str());
        }
        written.push_back(path);
    }
    return written;
}

} // namespace norvo::examples
