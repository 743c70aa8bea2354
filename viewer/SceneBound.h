#pragma once
// The sphere around everything a scene draws: the meshes' vertex positions
// through their world transforms, for framing a camera on it.

#include "scene/Sphere.h"

namespace norvo::viewer {

class SceneFile;

// Needs the frames' world transforms (SceneFile::update) and the meshes'
// host positions, so it is taken before the first draw moves them into
// buffer objects. A scene with no readable position gives the unit sphere
// at the origin.
scene::Sphere sceneBound(const SceneFile& scene);

} // namespace norvo::viewer
