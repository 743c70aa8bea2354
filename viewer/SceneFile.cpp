/*
 * Reads an object stream to its end, holds the objects, and walks from the frames among them to
 * gather the reachable frames, meshes and cameras. The lists hold references and keep the order of
 * the walk, and the other methods work from them. update() starts at the frames without a parent.
 * The texture list reads the meshes' effective properties, so an update or a drawn frame comes
 * before it.
 */
#include "viewer/SceneFile.h"

#include "core/Exception.h"
#include "model/BoneFrames.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "model/Skin.h"
#include "object/FileStream.h"
#include "object/Serializer.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/properties/TextureProperty.h"
#include "texture/Texture.h"

#include <set>

namespace norvo::viewer {

SceneFile::SceneFile(const std::filesystem::path& path) {
    stream::FileStream stream(path, stream::FileStream::Mode::READ);
    const ::core::SmartPtr<core::Serializer> reader = core::Serializer::withRegisteredFactories();
    while (stream.available() > 0) {
        core::Serializable* read = core::readObject(*reader, core::kAnyType, nullptr, stream);
        // A plain record cannot stand at the top of a stream; nothing to hold.
        if (auto* object = dynamic_cast<core::Object*>(read)) {
            mObjects.emplace_back(object);
        }
    }
    for (const auto& object : mObjects) {
        collect(object.get());
    }
}

SceneFile::~SceneFile() = default;

void SceneFile::collect(core::Object* object) {
    if (auto* frame = dynamic_cast<scene::Frame*>(object)) {
        visit(frame);
    }
}

void SceneFile::visit(scene::Frame* start) {
    // Depth first without recursion: a hostile file may nest deeply.
    std::vector<scene::Frame*> pending{start};
    while (!pending.empty()) {
        scene::Frame* frame = pending.back();
        pending.pop_back();
        // A frame is marked when it is taken, not when it is pushed, so it may wait on the stack
        // more than once but is listed once. The mark also ends the walk, which goes from parents
        // to children and back. Null entries are dropped here, so the pushes below need no check.
        if (frame == nullptr || !mVisited.insert(frame).second) {
            continue;
        }
        mFrames.emplace_back(frame);
        if (auto* mesh = dynamic_cast<scene::Mesh*>(frame)) {
            mMeshes.emplace_back(mesh);
            // The root parent and the bones need not lie below the mesh, so they are pushed as
            // starting points of their own.
            if (const geometry::Skin* skin = mesh->getSkin()) {
                pending.push_back(skin->getRootParent());
                if (const geometry::BoneFrames* bones = skin->getBoneFrames()) {
                    for (std::int32_t i = 0; i < bones->getCount(); ++i) {
                        pending.push_back(bones->getFrame(i));
                    }
                }
            }
        } else if (auto* camera = dynamic_cast<scene::Camera*>(frame)) {
            mCameras.emplace_back(camera);
        }
        // An effect that is not a frame casts to null and is dropped when it is popped.
        for (const auto& [kind, entry] : frame->getOwnEffects().getEntries()) {
            pending.push_back(dynamic_cast<scene::Frame*>(entry.mObject.get()));
        }
        if (const scene::Node* node = frame->asNode()) {
            // Reversed, so that children are met in their order.
            const auto& children = node->getChildren();
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                pending.push_back(child->get());
            }
        }
        // Going upwards reaches the rest of the tree from a frame inside it, and so the root that
        // getRoots() looks for. Pushed last, the parent is the next frame taken, ahead of the
        // children.
        if (scene::Node* parent = frame->getParent()) {
            pending.push_back(parent);
        }
    }
}

std::vector<scene::Frame*> SceneFile::getRoots() const {
    std::vector<scene::Frame*> roots;
    for (const auto& frame : mFrames) {
        if (frame->getParent() == nullptr) {
            roots.push_back(frame.get());
        }
    }
    return roots;
}

std::vector<scene::Mesh*> SceneFile::getMeshList() const {
    std::vector<scene::Mesh*> meshes;
    for (const auto& mesh : mMeshes) {
        meshes.push_back(mesh.get());
    }
    return meshes;
}

void SceneFile::update(float time) {
    scene::updateFrames(getRoots(), time, true);
    // Marked after the frames have moved, since the palettes depend on the bones' world
    // transforms.
    scene::markSkinPalettesDirty(getMeshList());
}

scene::Camera* SceneFile::findCamera(const std::string& name) const {
    // When cameras share a name, the one met first is returned.
    for (const auto& camera : mCameras) {
        if (camera->getName() == name) {
            return camera.get();
        }
    }
    return nullptr;
}

std::vector<texture::Texture*> SceneFile::getTextures() const {
    std::vector<texture::Texture*> textures;
    std::set<const texture::Texture*> seen;
    for (const auto& mesh : mMeshes) {
        const auto* property = dynamic_cast<const scene::properties::TextureProperty*>(
            mesh->getEffectiveProperties().getProperty(scene::Property::KIND_TEXTURE));
        if (property == nullptr) {
            continue;
        }
        for (std::int32_t i = 0; i < scene::properties::TextureProperty::kStageCount; ++i) {
            const texture::Stage* stage = property->getStage(i);
            texture::Texture* texture = stage != nullptr ? stage->getTexture() : nullptr;
            // The set tells whether a texture is new while the vector keeps the order, so a
            // texture shared by two meshes stands at the first one's place.
            if (texture != nullptr && seen.insert(texture).second) {
                textures.push_back(texture);
            }
        }
    }
    return textures;
}

} // namespace norvo::viewer
