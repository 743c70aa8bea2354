#pragma once
// norvo-import's run: the command line, the library's import and the
// conversion, which run in a child process so that a model that makes the
// library end its process (a failed assertion inside it) is reported like
// any unreadable model.

#include "importer/ImportOptions.h"

#include <ostream>
#include <string>
#include <vector>

namespace norvo::importer {

// The post-processing steps the options ask the library for.
unsigned importFlags(const ImportOptions& options);

// Imports and writes in this process. 0 written, 2 unreadable model or
// unwritable output (with a message on err).
int importModel(const ImportOptions& options, std::ostream& out, std::ostream& err);

// The program: 0 written, 1 usage, 2 unreadable model or unwritable output.
int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace norvo::importer
