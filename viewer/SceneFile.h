#pragma once
// A scene as norvo-view reads it: every top-level record of an object-stream
// file, and the frames reachable from them (node children, lights, skin
// bones), with the meshes and cameras among them in the order they were met.

#include "core/SmartPtr.h"
#include "object/Object.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace norvo::scene {
class Camera;
class Frame;
class Mesh;
} // namespace norvo::scene

namespace norvo::texture {
class Texture;
}

namespace norvo::viewer {

class SceneFile {
public:
    // Reads the whole file. Throws core::Exception (the stream's or the
    // file's error) when any record cannot be read.
    explicit SceneFile(const std::filesystem::path& path);
    ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;

    const std::vector<::core::SmartPtr<core::Object>>& getObjects() const { return mObjects; }
    const std::vector<::core::SmartPtr<scene::Frame>>& getFrames() const { return mFrames; }
    const std::vector<::core::SmartPtr<scene::Mesh>>& getMeshes() const { return mMeshes; }
    const std::vector<::core::SmartPtr<scene::Camera>>& getCameras() const { return mCameras; }

    // The frames without a parent, in the order met: what a frame's update
    // starts from.
    std::vector<scene::Frame*> getRoots() const;
    // The meshes as plain pointers, for a frame's draw list.
    std::vector<scene::Mesh*> getMeshList() const;

    // World transforms, effective properties and inherited lights of every
    // frame, from the roots down; skins recompute their palettes at the
    // next draw. (renderFrame does the same before it draws.)
    void update(float time);

    // The camera of that name, or null.
    scene::Camera* findCamera(const std::string& name) const;

    // The textures the meshes' properties name, each once, in the order met.
    std::vector<texture::Texture*> getTextures() const;

private:
    void collect(core::Object* object);
    void visit(scene::Frame* frame);

    std::vector<::core::SmartPtr<core::Object>> mObjects;
    std::vector<::core::SmartPtr<scene::Frame>> mFrames;
    std::vector<::core::SmartPtr<scene::Mesh>> mMeshes;
    std::vector<::core::SmartPtr<scene::Camera>> mCameras;
    std::set<const scene::Frame*> mVisited;
};

} // namespace norvo::viewer
