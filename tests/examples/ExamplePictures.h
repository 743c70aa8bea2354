#pragma once
// What the example scenes look like when drawn at 320 x 240 on black with
// their first camera: chosen pixels with their exact values, (x, y) from the
// picture's top left. Shared by the renderer test and the norvo-view check.

#include <array>
#include <vector>

namespace norvo::testing {

inline constexpr int kExamplePictureWidth = 320;
inline constexpr int kExamplePictureHeight = 240;

struct PictureProbe {
    int x;
    int y;
    std::array<int, 4> rgba;
    const char* what;
};

struct ExamplePicture {
    const char* scene;
    int meshes;
    std::vector<PictureProbe> probes;
};

inline const std::vector<ExamplePicture>& examplePictures() {
    static const std::array<int, 4> black{0, 0, 0, 255};
    static const std::vector<ExamplePicture> pictures = {
        {"cube.norvo",
         1,
         {
             {5, 5, black, "background, top left"},
             {300, 200, black, "background, bottom right"},
             // The image's blue top-left cell at the top left of each side
             // face: bright on the face the sun faces, dim on the other.
             {87, 66, {23, 46, 115, 255}, "blue cell of the lit side"},
             {150, 95, {10, 20, 51, 255}, "blue cell of the shaded side"},
             {170, 150, {62, 60, 53, 255}, "cream cell of the shaded side"},
             {190, 70, {190, 183, 163, 255}, "cream cell of the top, lit from above"},
         }},
        {"arm.norvo",
         1,
         {
             {5, 5, black, "background"},
             {80, 160, {138, 156, 147, 255}, "upper arm"},
             {100, 130, black, "above the upper arm"},
             // The forearm rises to the upper right; where it would lie
             // unbent there is nothing.
             {240, 95, {210, 227, 218, 255}, "forearm, raised"},
             {260, 162, black, "where an unbent forearm would be"},
             {300, 40, black, "beyond the hand"},
         }},
        {"lights.norvo",
         2,
         {
             {5, 5, black, "background"},
             {160, 60, black, "above the block"},
             {160, 140, {223, 135, 79, 255}, "orange cell of the block's front"},
             // The lamp stands over the front left corner: the floor is
             // brighter there.
             {40, 200, {158, 177, 168, 255}, "floor near the lamp"},
             {280, 200, {97, 112, 105, 255}, "floor on the right"},
         }},
    };
    return pictures;
}

} // namespace norvo::testing
