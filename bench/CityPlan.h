#pragma once
// The city that scene_frame_bench draws, as plain data: the frame tree, the
// shapes, materials, textures, lights and camera, and where the vehicles are
// at a given time. The engine's scene and the hand-written OpenGL program are
// both built from it, so they draw the same triangles.
//
// 20,000 frames, six levels deep:
//   root - 10 districts - 10 blocks each - 10 lots each (9 buildings and a
//   street) - a building's floors (9 or 10) or the street's lane - the
//   meshes: a floor's slab and maybe a balcony, the lane's road and its two
//   vehicles.
// Next to the districts under the root: 8 lights and the camera.
// 10,000 meshes over 11 shapes, 100 materials and 50 textures. The 200
// vehicles (1% of the frames, leaves) move every frame.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace norvo::bench::city {

constexpr int kFrames = 20000;
constexpr int kMeshes = 10000;
constexpr int kMaterials = 100;
constexpr int kTextures = 50;
constexpr int kLights = 8;
constexpr int kVehicles = 200;
constexpr int kDistricts = 10;
constexpr int kBlocksPerDistrict = 10;
constexpr int kBuildingsPerBlock = 9;
constexpr int kBuildings = kDistricts * kBlocksPerDistrict * kBuildingsPerBlock;
constexpr int kStreets = kDistricts * kBlocksPerDistrict;
// Depth-5 frames: every floor and every lane; the count that makes 20,000.
constexpr int kFloors = kFrames - kMeshes - (1 + kLights + 1 + kDistricts + kStreets + kBuildings + kStreets) -
                        kStreets;
// Floors and balconies share the meshes the streets leave.
constexpr int kBalconies = kMeshes - 3 * kStreets - kFloors;
constexpr int kTextureSize = 16;
constexpr int kSlabShapes = 8;
constexpr int kBalconyShape = kSlabShapes;
constexpr int kRoadShape = kSlabShapes + 1;
constexpr int kVehicleShape = kSlabShapes + 2;
constexpr int kShapes = kSlabShapes + 3;

static_assert(kFloors == 8780 && kBalconies == 920, "the city's counts");

// Row-vector convention, as the engine's: a point is a row on the left,
// the translation in elements 12..14.
using Matrix = std::array<float, 16>;

inline Matrix translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// a x b: a point goes through a first.
inline Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix result{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[row * 4 + k] * b[k * 4 + column];
            }
            result[row * 4 + column] = sum;
        }
    }
    return result;
}

// Interleaved vertices: x y z, nx ny nz, s t.
constexpr int kFloatsPerVertex = 8;

struct Shape {
    std::vector<float> mVertices;
    std::vector<std::uint16_t> mIndices;
};

// A box standing on y = 0, centred on x and z; each face has its own four
// vertices, its normal and the whole texture; counter-clockwise seen from
// outside.
inline Shape makeBox(float width, float height, float depth) {
    const float x = width / 2.0f;
    const float z = depth / 2.0f;
    struct Face {
        std::array<float, 3> mNormal;
        std::array<std::array<float, 3>, 4> mCorners; // counter-clockwise from outside
    };
    const Face faces[] = {
        {{0, 0, 1}, {{{-x, 0, z}, {x, 0, z}, {x, height, z}, {-x, height, z}}}},
        {{0, 0, -1}, {{{x, 0, -z}, {-x, 0, -z}, {-x, height, -z}, {x, height, -z}}}},
        {{1, 0, 0}, {{{x, 0, z}, {x, 0, -z}, {x, height, -z}, {x, height, z}}}},
        {{-1, 0, 0}, {{{-x, 0, -z}, {-x, 0, z}, {-x, height, z}, {-x, height, -z}}}},
        {{0, 1, 0}, {{{-x, height, z}, {x, height, z}, {x, height, -z}, {-x, height, -z}}}},
        {{0, -1, 0}, {{{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}}}},
    };
    static constexpr float kTexture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Shape shape;
    for (const Face& face : faces) {
        const auto first = static_cast<std::uint16_t>(shape.mVertices.size() / kFloatsPerVertex);
        for (int corner = 0; corner < 4; ++corner) {
            const auto& p = face.mCorners[static_cast<std::size_t>(corner)];
            shape.mVertices.insert(shape.mVertices.end(), {p[0], p[1], p[2], face.mNormal[0], face.mNormal[1],
                                                           face.mNormal[2], kTexture[corner][0], kTexture[corner][1]});
        }
        for (const int i : {0, 1, 2, 0, 2, 3}) {
            shape.mIndices.push_back(static_cast<std::uint16_t>(first + i));
        }
    }
    return shape;
}

struct Material {
    std::array<float, 4> mAmbient;
    std::array<float, 4> mDiffuse;
    std::array<float, 4> mSpecular; // the fourth value is the shininess
    std::array<float, 4> mEmission;
    int mTexture;
};

struct Light {
    bool mDirectional;
    std::array<float, 3> mEye;
    std::array<float, 3> mTarget;
    std::array<float, 3> mColour;
    float mIntensity;
    float mAmbientFactor;
    std::array<float, 3> mAttenuation;
};

// A frame of the tree that is not a mesh; the root is node 0.
struct Node {
    int mParent; // -1 for the root
    Matrix mLocal;
};

struct Item {
    int mParent; // a node
    int mShape;
    int mMaterial;
    Matrix mLocal;   // where a vehicle is at time 0
    int mVehicle;    // 0..kVehicles-1, or -1
};

struct Plan {
    std::vector<Shape> mShapes;
    std::vector<Material> mMaterials;
    std::vector<std::vector<std::uint8_t>> mTextures; // RGBA, kTextureSize squared, bottom row first
    std::vector<Light> mLights;
    std::vector<Node> mNodes;
    // Depth first under their nodes: the order a walk of the tree finds them.
    std::vector<Item> mItems;
    std::array<float, 3> mCameraEye{0.0f, 105.0f, 100.0f};
    std::array<float, 3> mCameraTarget{0.0f, 0.0f, 8.0f};
    float mFieldOfView = 60.0f;
    float mNear = 1.0f;
    float mFar = 600.0f;
};

// Where a vehicle is on its lane at a time: lane-local, along x, one
// direction per side of the lane.
inline Matrix vehicleAt(int vehicle, float time) {
    constexpr float kLength = 19.0f;
    constexpr float kSpeed = 6.0f;
    const bool forward = vehicle % 2 == 0;
    const float travelled = std::fmod(kSpeed * time + 3.7f * static_cast<float>(vehicle), kLength);
    const float x = forward ? -9.5f + travelled : 9.5f - travelled;
    return translation(x, 0.02f, forward ? -0.7f : 0.7f);
}

inline Plan makePlan() {
    Plan plan;
    for (int v = 0; v < kSlabShapes; ++v) {
        const float footprint = 2.6f + 0.2f * static_cast<float>(v);
        plan.mShapes.push_back(makeBox(footprint, 0.96f, footprint));
    }
    plan.mShapes.push_back(makeBox(1.2f, 0.3f, 0.5f));  // balcony
    plan.mShapes.push_back(makeBox(20.0f, 0.1f, 3.0f)); // road
    plan.mShapes.push_back(makeBox(1.2f, 0.6f, 0.7f));  // vehicle

    for (int m = 0; m < kMaterials; ++m) {
        const float r = 0.45f + 0.5f * static_cast<float>((m * 37) % 100) / 100.0f;
        const float g = 0.45f + 0.5f * static_cast<float>((m * 59) % 100) / 100.0f;
        const float b = 0.45f + 0.5f * static_cast<float>((m * 83) % 100) / 100.0f;
        plan.mMaterials.push_back({{0.3f * r, 0.3f * g, 0.3f * b, 1.0f},
                                   {r, g, b, 1.0f},
                                   {0.25f, 0.25f, 0.25f, 8.0f + 8.0f * static_cast<float>(m % 5)},
                                   {0.0f, 0.0f, 0.0f, 1.0f},
                                   m % kTextures});
    }
    // Facades: a wall colour with a grid of lighter windows.
    for (int t = 0; t < kTextures; ++t) {
        std::vector<std::uint8_t> pixels;
        const int windows = 2 + t % 3;
        for (int y = 0; y < kTextureSize; ++y) {
            for (int x = 0; x < kTextureSize; ++x) {
                const bool window = (x % (kTextureSize / windows)) >= 1 && (y % 4) >= 1 && (y % 4) <= 2;
                const auto wall = static_cast<std::uint8_t>(120 + (t * 41) % 100);
                pixels.insert(pixels.end(), {window ? std::uint8_t{250} : wall,
                                             window ? std::uint8_t{245} : static_cast<std::uint8_t>(wall - 20),
                                             window ? static_cast<std::uint8_t>(200 + t) : std::uint8_t{110},
                                             255});
            }
        }
        plan.mTextures.push_back(std::move(pixels));
    }

    plan.mLights.push_back({true, {60, 100, 40}, {0, 0, 0}, {1.0f, 0.95f, 0.85f}, 0.8f, 0.3f, {1, 0, 0}});
    plan.mLights.push_back({true, {-80, 60, -50}, {0, 0, 0}, {0.5f, 0.6f, 0.8f}, 0.4f, 0.2f, {1, 0, 0}});
    for (int i = 0; i < kLights - 2; ++i) {
        const float x = -75.0f + 30.0f * static_cast<float>(i);
        const float z = i % 2 == 0 ? -30.0f : 40.0f;
        plan.mLights.push_back(
            {false, {x, 12, z}, {x + 1, 0, z + 1}, {1.0f, 0.8f, 0.5f}, 1.0f, 0.0f, {1.0f, 0.02f, 0.0008f}});
    }

    plan.mNodes.push_back({-1, translation(0, 0, 0)});
    int building = 0;
    int floor = 0;
    int vehicle = 0;
    for (int d = 0; d < kDistricts; ++d) {
        const int district = static_cast<int>(plan.mNodes.size());
        plan.mNodes.push_back({0, translation(0, 0, (static_cast<float>(d) - 4.5f) * 20.0f)});
        for (int b = 0; b < kBlocksPerDistrict; ++b) {
            const int block = static_cast<int>(plan.mNodes.size());
            plan.mNodes.push_back({district, translation((static_cast<float>(b) - 4.5f) * 20.0f, 0, 0)});
            for (int lot = 0; lot < kBuildingsPerBlock; ++lot, ++building) {
                const int node = static_cast<int>(plan.mNodes.size());
                plan.mNodes.push_back({block, translation(static_cast<float>(lot % 3 - 1) * 4.8f, 0,
                                                          static_cast<float>(lot / 3 - 1) * 4.8f - 1.5f)});
                // 680 of the 900 buildings have a tenth floor, spread evenly.
                const int floors = 9 + ((building + 1) * 680 / kBuildings - building * 680 / kBuildings);
                const int slab = building % kSlabShapes;
                for (int f = 0; f < floors; ++f, ++floor) {
                    const int level = static_cast<int>(plan.mNodes.size());
                    plan.mNodes.push_back({node, translation(0, static_cast<float>(f), 0)});
                    const int material = (building * 7 + f * 3) % kMaterials;
                    plan.mItems.push_back({level, slab, material, translation(0, 0, 0), -1});
                    if ((floor + 1) * kBalconies / kFloors != floor * kBalconies / kFloors) {
                        const float front = (2.6f + 0.2f * static_cast<float>(slab)) / 2.0f + 0.27f;
                        plan.mItems.push_back({level, kBalconyShape, (material + 50) % kMaterials,
                                               translation(0, 0.3f, front), -1});
                    }
                }
            }
            const int street = static_cast<int>(plan.mNodes.size());
            plan.mNodes.push_back({block, translation(0, 0, 8.2f)});
            const int lane = static_cast<int>(plan.mNodes.size());
            plan.mNodes.push_back({street, translation(0, 0, 0)});
            plan.mItems.push_back({lane, kRoadShape, 99, translation(0, -0.1f, 0), -1});
            for (int k = 0; k < 2; ++k, ++vehicle) {
                plan.mItems.push_back({lane, kVehicleShape, (vehicle * 13 + 5) % kMaterials, vehicleAt(vehicle, 0.0f),
                                       vehicle});
            }
        }
    }
    return plan;
}

} // namespace norvo::bench::city
