/*
 * Builds the engine's node tree from a loaded scene, under a new root that carries the scale and
 * the up-axis turn. Converter creates every node first, then hangs meshes, cameras and lights on
 * them by index or name, and at the end may add a camera and a light of its own. The phases share
 * the name map, the bounds gathered from the meshes and the report's counts, so their order in run
 * matters. A missing root node or a refused attachment ends the conversion with an exception.
 */
#include "importer/SceneConverter.h"

#include "core/Exception.h"
#include "importer/MaterialConverter.h"
#include "importer/MeshConverter.h"
#include "importer/Transforms.h"
#include "scene/Camera.h"
#include "scene/FX.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace norvo::importer {

namespace {

// 180 divided by pi: the library's angles are in radians, the engine's perspective is set in
// degrees.
constexpr float kDegreesPerRadian = 57.2957795f;

// A refused child would silently vanish with everything below it, so refusal is an error.
void attach(scene::Node& parent, scene::Frame* child) {
    if (!parent.attachChild(child)) {
        throw ::core::IllegalStateException("Unable to attach '%s' to '%s'", child->getName().c_str(),
                                            parent.getName().c_str());
    }
}

// The engine's up is +y: the model's up axis is turned onto it.
scene::Transform upTurn(UpAxis up) {
    // The first three arguments are where +x, +y and +z end up. Both turns are pure rotations
    // without mirroring, so triangles keep their winding. With z up, (0, 2, 5) becomes (0, 5, -2).
    switch (up) {
    case UpAxis::Z: // z up: +z becomes +y, +y becomes -z
        return fromAxes({1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0});
    case UpAxis::X: // x up: +x becomes +y, +y becomes -x
        return fromAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    case UpAxis::Y:
        break;
    }
    return scene::Transform{};
}

// Starts inverted, low above high, so the first finite value replaces both ends; empty()
// recognises that starting state.
struct Bounds {
    Vec3 mLo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::max()};
    Vec3 mHi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
             -std::numeric_limits<float>::max()};
    bool empty() const { return mLo[0] > mHi[0]; }
    void add(const Vec3& p) {
        for (std::size_t c = 0; c < 3; ++c) {
            // A non-finite coordinate is skipped on its own, and the point's other coordinates
            // still count.
            if (std::isfinite(p[c])) {
                mLo[c] = std::min(mLo[c], p[c]);
                mHi[c] = std::max(mHi[c], p[c]);
            }
        }
    }
};

// Compares in lower case, so "Model.GLB" matches. The lambda takes unsigned char because tolower
// is undefined for negative values other than EOF.
bool isGltf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".gltf" || extension == ".glb";
}

// Serves one run: the map, bounds and root pointer fill up as it goes and are not reset.
class Converter {
public:
    Converter(const aiScene& scene, const ImportOptions& options, TextureFiles& textures, ImportReport& report)
        : mScene(scene), mOptions(options), mMaterials(scene, textures, report), mReport(report),
          mGltf(isGltf(options.mModel)) {}

    ::core::SmartPtr<scene::Node> run(const std::string& rootName) {
        ::core::SmartPtr<scene::Node> root(new scene::Node(rootName));
        const float s = mOptions.mScale;
        // The first argument of composeFull is applied first: scale, then turn. With scale 0.01
        // and z up, (0, 0, 100) becomes (0, 0, 1) and then (0, 1, 0).
        root->setLocalTransform(scene::composeFull(scene::makeScaling(s, s, s), upTurn(mOptions.mUp)));
        mRoot = root.get();
        mRootTransform = root->getLocalTransform();
        // Walks the scene's mesh list and not the nodes, so a mesh used by three nodes counts once
        // and an unused one counts too.
        for (unsigned m = 0; m < mScene.mNumMeshes; ++m) {
            if (mScene.mMeshes[m] != nullptr) {
                countMesh(*mScene.mMeshes[m], mReport);
            }
        }
        // Bones name nodes anywhere in the tree: every node first, then meshes.
        std::vector<std::pair<const aiNode*, scene::Node*>> order;
        attach(*root, convertNode(*mScene.mRootNode, order).get());
        for (const auto& [source, node] : order) {
            addMeshes(*source, *node);
        }
        addCameras();
        addLights();
        // Runs after the meshes, whose points make up the bounds, and after addCameras, whose
        // count shows whether the model brought a camera.
        if (mOptions.mFitCamera && mReport.mCameras == 0) {
            addFitCamera();
        }
        // Comes after addFitCamera, which may set the view direction that the light follows.
        if (mOptions.mFitCamera && mReport.mLights == 0) {
            addHeadlight();
        }
        mReport.drop("animations", mScene.mNumAnimations);
        return root;
    }

private:
    ::core::SmartPtr<scene::Node> convertNode(const aiNode& source,
                                              std::vector<std::pair<const aiNode*, scene::Node*>>& order) {
        // Depth first with an explicit stack: a hostile file may nest deeply.
        ::core::SmartPtr<scene::Node> top;
        // Pairs a source node with its converted parent; null marks the top. The raw pointers stay
        // valid because each node is attached, or held by top, before its children are taken up.
        std::vector<std::pair<const aiNode*, scene::Node*>> pending{{&source, nullptr}};
        while (!pending.empty()) {
            const auto [from, parent] = pending.back();
            pending.pop_back();
            ::core::SmartPtr<scene::Node> node(new scene::Node(from->mName.C_Str()));
            node->setLocalTransform(toTransform(from->mTransformation));
            ++mReport.mNodes;
            // emplace keeps the first entry, so among nodes of the same name the first in
            // depth-first order serves bones, cameras and lights.
            mNodesByName.emplace(from->mName.C_Str(), node.get());
            order.emplace_back(from, node.get());
            if (parent != nullptr) {
                attach(*parent, node.get());
            } else {
                top = node;
            }
            // Pushed last to first so that they are popped, and attached, in file order. The
            // decrement inside the test lets the unsigned counter stop at 0.
            for (unsigned c = from->mNumChildren; c-- > 0;) {
                if (from->mChildren[c] != nullptr) {
                    pending.emplace_back(from->mChildren[c], node.get());
                }
            }
        }
        return top;
    }

    // Converts the mesh anew for each node that uses it, since a skin is tied to its holder; only
    // the material's properties are shared.
    void addMeshes(const aiNode& source, scene::Node& node) {
        for (unsigned i = 0; i < source.mNumMeshes; ++i) {
            const unsigned index = source.mMeshes[i];
            if (index >= mScene.mNumMeshes || mScene.mMeshes[index] == nullptr ||
                !hasTriangles(*mScene.mMeshes[index])) {
                continue;
            }
            const aiMesh& mesh = *mScene.mMeshes[index];
            // The index keeps apart several meshes under one name: "wheel" at index 3 becomes
            // "wheel.mesh3". A nameless mesh takes its node's name.
            std::string name = mesh.mName.length > 0 ? mesh.mName.C_Str() : std::string(source.mName.C_Str());
            name += ".mesh" + std::to_string(index);
            ::core::SmartPtr<scene::Mesh> frame = convertMesh(mesh, name, node, mNodesByName, mReport);
            mMaterials.applyTo(*frame, mesh.mMaterialIndex);
            attach(node, frame.get());
            addToBounds(mesh, source);
        }
    }

    // The mesh's points in the root's space, for a camera that fits them.
    void addToBounds(const aiMesh& mesh, const aiNode& source) {
        // Library matrices act on column vectors, so each parent is multiplied on from the left up
        // to the scene's root. The engine root's scale and turn come last.
        aiMatrix4x4 world = source.mTransformation;
        for (const aiNode* up = source.mParent; up != nullptr; up = up->mParent) {
            world = up->mTransformation * world;
        }
        const scene::Transform transform = scene::composeFull(toTransform(world), mRootTransform);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            mBounds.add(scene::transformPoint(transform, toVec3(mesh.mVertices[v])));
        }
    }

    // An unknown name falls back to the engine's root, so the camera or light is kept.
    scene::Node& holderOf(const aiString& name) {
        const auto found = mNodesByName.find(name.C_Str());
        return found != mNodesByName.end() ? *found->second : *mRoot;
    }

    // The camera's position in its node's space. The library's glTF reader
    // (5.2) also copies the node's translation into it, so the node moves
    // the camera twice; for glTF, a position equal to that translation is
    // taken for the copy.
    Vec3 cameraPosition(const aiCamera& source) const {
        const Vec3 position = toVec3(source.mPosition);
        if (!mGltf) {
            return position;
        }
        const aiNode* node = mScene.mRootNode->FindNode(source.mName);
        if (node == nullptr) {
            return position;
        }
        const aiMatrix4x4& m = node->mTransformation;
        // The fourth column holds the translation. Exact comparison is enough because a copy is
        // bit for bit the same: a node at (0, 2, 5) with camera position (0, 2, 5) gives (0, 0,
        // 0).
        const bool copied = position[0] == m.a4 && position[1] == m.b4 && position[2] == m.c4;
        return copied ? Vec3{0.0f, 0.0f, 0.0f} : position;
    }

    void addCameras() {
        for (unsigned i = 0; i < mScene.mNumCameras; ++i) {
            const aiCamera* source = mScene.mCameras[i];
            if (source == nullptr) {
                continue;
            }
            // The library's cameras look along their look-at vector; the
            // engine's along +z with the full vertical angle. The library's
            // own documentation calls its angle the horizontal half angle,
            // but its glTF, Collada and FBX readers store the full one
            // (glTF's yfov 0.7 at aspect 1 arrives as 0.7).
            const float aspect = source->mAspect > 0.0f && std::isfinite(source->mAspect) ? source->mAspect
                                                                                          : 4.0f / 3.0f;
            // Turns the horizontal angle into the vertical one through the half width at distance
            // 1. With 60 degrees and aspect 2, tan 30 is 0.577, halved 0.289, which gives about
            // 32.2 degrees. The clamp keeps the half angle below 90 degrees, where the tangent has
            // its pole.
            const float halfWidth = std::tan(0.5f * std::clamp(source->mHorizontalFOV, 0.02f, 3.1f));
            float fieldOfView = 2.0f * std::atan(halfWidth / aspect) * kDegreesPerRadian;
            fieldOfView = std::clamp(fieldOfView, 1.0f, 170.0f);
            float nearPlane = source->mClipPlaneNear > 0.0f ? source->mClipPlaneNear : 0.1f;
            // A far plane not beyond the near one is replaced: near 0.5 with far 0.2 gives 5000.
            float farPlane = source->mClipPlaneFar > nearPlane ? source->mClipPlaneFar : nearPlane * 10000.0f;
            // Also catches a near plane so large that the multiplication overflowed. Both are
            // replaced together so that near stays below far.
            if (!std::isfinite(nearPlane) || !std::isfinite(farPlane)) {
                nearPlane = 0.1f;
                farPlane = 1000.0f;
            }
            ::core::SmartPtr<scene::Camera> camera(new scene::Camera(source->mName.C_Str()));
            camera->setPerspective(fieldOfView, aspect, nearPlane, farPlane);
            camera->setLocalTransform(
                orientedAlong(cameraPosition(*source), toVec3(source->mLookAt), toVec3(source->mUp)));
            attach(holderOf(source->mName), camera.get());
            ++mReport.mCameras;
            if (source->mOrthographicWidth > 0.0f) {
                mReport.drop("orthographic projections (drawn in perspective)");
            }
        }
    }

    // Attaches and aims the light but does not count it; both callers add to mLights themselves.
    void addLight(::core::SmartPtr<scene::FX> light, scene::Node& holder, const aiColor3D& colour) {
        // The library folds the intensity into the colour: the brightest
        // channel above 1 becomes the intensity.
        const float brightest = std::max({colour.r, colour.g, colour.b});
        const float intensity = std::isfinite(brightest) && brightest > 1.0f ? brightest : 1.0f;
        // Dividing by the intensity keeps the product of the two unchanged: (4, 2, 1) becomes (1,
        // 0.5, 0.25) at intensity 4. Colours up to 1 pass with intensity 1, so a dim light stays
        // dim.
        const auto channel = [intensity](float value) {
            return std::isfinite(value) ? std::max(value, 0.0f) / intensity : 0.0f;
        };
        light->setLightColourEntry(channel(colour.r), channel(colour.g), channel(colour.b), intensity);
        attach(holder, light.get());
        // Every mesh inherits it.
        light->addTarget(*mRoot);
    }

    void addLights() {
        for (unsigned i = 0; i < mScene.mNumLights; ++i) {
            const aiLight* source = mScene.mLights[i];
            if (source == nullptr) {
                continue;
            }
            std::int32_t kind = 0;
            switch (source->mType) {
            case aiLightSource_DIRECTIONAL:
                kind = scene::Effect::KIND_DIRECTIONAL;
                break;
            case aiLightSource_POINT:
                kind = scene::Effect::KIND_POINT;
                break;
            case aiLightSource_SPOT:
                kind = scene::Effect::KIND_SPOT;
                break;
            default:
                mReport.drop("lights of a kind the engine has not (ambient, area)");
                // Continues the loop over the lights, so a skipped light is not counted. A model
                // with only ambient light can still get the added headlight.
                continue;
            }
            ::core::SmartPtr<scene::FX> light(new scene::FX(source->mName.C_Str(), kind));
            light->setLocalTransform(
                orientedAlong(toVec3(source->mPosition), toVec3(source->mDirection), toVec3(source->mUp)));
            addLight(light, holderOf(source->mName), source->mColorDiffuse);
            ++mReport.mLights;
            if (kind != scene::Effect::KIND_DIRECTIONAL) {
                mReport.drop("light attenuations and spot cones (the light record has no place for them)");
            }
        }
    }

    void addFitCamera() {
        // Without any mesh points there is nothing to aim at; no camera is added and
        // mViewDirection keeps its default.
        if (mBounds.empty()) {
            return;
        }
        Vec3 centre{};
        float radius = 0.0f;
        for (std::size_t c = 0; c < 3; ++c) {
            centre[c] = (mBounds.mLo[c] + mBounds.mHi[c]) * 0.5f;
            const float half = (mBounds.mHi[c] - mBounds.mLo[c]) * 0.5f;
            // Sums squares until the root is taken below: half sizes 1, 2 and 2 give radius 3. The
            // lower limit there keeps the distance above zero for a model that is a single point.
            radius += half * half;
        }
        radius = std::max(std::sqrt(radius), 1e-3f);
        // From the front and a little above, far enough for the bounding
        // sphere to fit a 45 degree view.
        constexpr float kFieldOfView = 45.0f;
        // A sphere touches the edge of the view at radius / sin(half angle), about 2.61 radii
        // here, and 5 percent is added as a margin. Radius 3 gives about 8.23.
        const float distance = radius / std::sin(0.5f * kFieldOfView / kDegreesPerRadian) * 1.05f;
        // Rises 0.3 for each 1 back, about 17 degrees. x is zero, so the length below needs only
        // the other two.
        const Vec3 back{0.0f, 0.3f, 1.0f};
        const float backLength = std::sqrt(back[1] * back[1] + back[2] * back[2]);
        const Vec3 eye{centre[0], centre[1] + distance * back[1] / backLength,
                       centre[2] + distance * back[2] / backLength};
        const Vec3 forward{centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
        ::core::SmartPtr<scene::Camera> camera(new scene::Camera(mRoot->getName() + ".camera"));
        // Near and far lie 1.5 radii either side of the centre, so the sphere falls between them:
        // about 3.73 and 12.73 for radius 3.
        camera->setPerspective(kFieldOfView, 4.0f / 3.0f, std::max(distance - radius * 1.5f, distance * 0.01f),
                               distance + radius * 1.5f);
        // The camera sits under the root, whose scale and turn the bounds
        // already hold: placed in the root's parent space it must undo them.
        scene::Transform placement = orientedAlong(eye, forward, {0.0f, 1.0f, 0.0f});
        scene::Transform rootInverse = mRootTransform;
        scene::invertInPlace(rootInverse);
        camera->setLocalTransform(scene::composeFull(placement, rootInverse));
        attach(*mRoot, camera.get());
        ++mReport.mCameras;
        mReport.mAddedCamera = true;
        // Not normalised: its length is the camera distance, which addHeadlight allows for.
        mViewDirection = forward;
    }

    // A light for a model without one: along the added camera's view, or
    // from the front when the model brings its cameras, and from above.
    void addHeadlight() {
        scene::Transform rootInverse = mRootTransform;
        scene::invertInPlace(rootInverse);
        ::core::SmartPtr<scene::FX> light(
            new scene::FX(mRoot->getName() + ".light", scene::Effect::KIND_DIRECTIONAL));
        const float length = std::sqrt(mViewDirection[0] * mViewDirection[0] + mViewDirection[1] * mViewDirection[1] +
                                       mViewDirection[2] * mViewDirection[2]);
        // Lowering by half the vector's own length makes the tilt independent of the model's size.
        // The default (0, 0, -1) becomes (0, -0.5, -1), about 27 degrees downwards.
        const Vec3 down{mViewDirection[0], mViewDirection[1] - length * 0.5f, mViewDirection[2]};
        // The direction is in the root's parent space, as for the added camera, so the root's
        // scale and turn are undone here too.
        light->setLocalTransform(scene::composeFull(orientedAlong({0, 0, 0}, down, {0, 1, 0}), rootInverse));
        addLight(light, *mRoot, aiColor3D(1.0f, 1.0f, 1.0f));
        ++mReport.mLights;
        mReport.mAddedLight = true;
    }

    const aiScene& mScene;
    const ImportOptions& mOptions;
    MaterialConverter mMaterials;
    ImportReport& mReport;
    // Not owning; run holds the root while the phases use it.
    scene::Node* mRoot = nullptr;
    // A copy of the root's local transform, set before any mesh is added because addToBounds reads
    // it for each one.
    scene::Transform mRootTransform;
    std::map<std::string, scene::Node*> mNodesByName;
    // In the space outside the root, with its scale and turn applied.
    Bounds mBounds;
    Vec3 mViewDirection{0.0f, 0.0f, -1.0f};
    bool mGltf;
};

} // namespace

::core::SmartPtr<scene::Node> convertScene(const aiScene& scene, const ImportOptions& options,
                                           const std::string& rootName, TextureFiles& textures,
                                           ImportReport& report) {
    // run dereferences the root node without a test, so it is checked here.
    if (scene.mRootNode == nullptr) {
        throw ::core::IllegalArgumentException("The model has no root node");
    }
    // The converter is gone when this statement ends; the returned pointer keeps the tree alive.
    return Converter(scene, options, textures, report).run(rootName);
}

} // namespace norvo::importer
