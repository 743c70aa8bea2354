#pragma once
// The example scenes of examples/, built in code with the engine's own
// classes: a lit, textured cube; a skinned arm of two bones, the second one
// turned; a block lit by two lights with the reflection mask material, on a
// floor. Every value is a literal or an exact float operation (no sin or
// cos), so the files come out byte for byte the same on every system.

#include "core/SmartPtr.h"
#include "os/Images.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace norvo::scene {
class Node;
}

namespace norvo::examples {

// A texture image the program writes next to the scenes.
struct TextureImage {
    // File name below the textures folder, and the texture's name in the scenes.
    std::string mName;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mChannels = 3;
    // Top row first, rows tightly packed.
    std::vector<std::uint8_t> mPixels;

    os::ImageRows rows() const;
};

// What a scene file holds: one root node with everything below it.
struct ExampleScene {
    // The file name, e.g. "cube.norvo".
    std::string mFileName;
    ::core::SmartPtr<scene::Node> mRoot;
};

// The folder below the output folder that holds the textures.
inline constexpr const char* kTextureFolder = "textures";

// The texture names the scenes use (also their file names).
inline constexpr const char* kCheckerTexture = "checker.png";
inline constexpr const char* kTileTexture = "tile.png";
inline constexpr const char* kReflectionTexture = "reflection.png";
inline constexpr const char* kMaskTexture = "mask.png";

std::vector<TextureImage> makeTextureImages();

::core::SmartPtr<scene::Node> makeCubeScene();
::core::SmartPtr<scene::Node> makeArmScene();
::core::SmartPtr<scene::Node> makeLightsScene();

// The three scenes, in the order the program writes them.
std::vector<ExampleScene> makeExampleScenes();

// Writes one root node as a one-record object stream (format 1.0.0.2, the
// node shared). Throws core::Exception (IOException) on failure.
void writeScene(const scene::Node& root, const std::filesystem::path& path);

// Writes every scene into folder and every texture into folder/textures,
// creating the folders. Returns the paths written, scenes first; throws
// core::Exception on a failed scene and os errors as core::Exception too.
std::vector<std::filesystem::path> writeExampleScenes(const std::filesystem::path& folder);

} // namespace norvo::examples
