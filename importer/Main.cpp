// norvo-import: converts a model file into an object-stream file.

#include "importer/Importer.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return norvo::importer::runImport(args, std::cout, std::cerr);
}
