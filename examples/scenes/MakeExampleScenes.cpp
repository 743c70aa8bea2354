// norvo-example-scenes [FOLDER]: writes cube.norvo, arm.norvo and
// lights.norvo into FOLDER (default: the current folder), and their textures
// into FOLDER/textures.

#include "core/Exception.h"
#include "examples/scenes/ExampleScenes.h"

#include <cstdio>
#include <exception>
#include <filesystem>

// Takes at most one argument, the output folder, and refuses more with status 2 before any work.
// The whole writing call returns before the first path is printed, so an exception from it leaves
// no "wrote" line. Engine and standard exceptions both end in a message on stderr and status 1.
int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: norvo-example-scenes [FOLDER]\n");
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? std::filesystem::path(argv[1]) : std::filesystem::path(".");
    try {
        for (const std::filesystem::path& path : norvo::examples::writeExampleScenes(folder)) {
            std::printf("wrote %s\n", path.string().c_str());
        }
    } catch (const ::core::Exception& e) {
        std::fprintf(stderr, "norvo-example-scenes: %s\n", e.getMessage().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvo-example-scenes: %s\n", e.what());
        return 1;
    }
    return 0;
}
