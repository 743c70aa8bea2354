// norvo-view: draws the meshes of an object-stream file into a PNG image.

#include "viewer/Viewer.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return norvo::viewer::runViewer(args, std::cout, std::cerr);
}
