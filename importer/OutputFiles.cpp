/*
 * Writes each output under a temporary name and renames it into place once its content is
 * complete. writeBytes is a writer passed to writeWith, which handles the temporary, the rename
 * and the list of finished files. Unless commit has been called, the destructor deletes the files
 * on that list.
 */
#include "importer/OutputFiles.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace norvo::importer {

OutputFiles::~OutputFiles() {
    if (mCommitted) {
        return;
    }
    for (const std::filesystem::path& path : mWritten) {
        // The error_code form keeps remove from throwing file system errors out of a destructor.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

std::filesystem::path OutputFiles::temporaryFor(const std::filesystem::path& path, long pid) {
    std::filesystem::path temporary = path;
    // Appends to the whole name, so the temporary lies in the same directory: "out.bin" with id
    // 4321 becomes "out.bin.part4321". The id keeps processes writing the same path apart.
    temporary += ".part" + std::to_string(pid != 0 ? pid : static_cast<long>(::getpid()));
    return temporary;
}

bool OutputFiles::writeWith(const std::filesystem::path& path,
                            const std::function<bool(const std::filesystem::path&, std::string&)>& write,
                            std::string& error) {
    const std::filesystem::path temporary = temporaryFor(path);
    if (!write(temporary, error)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        error = "Unable to write file '" + path.string() + "': " + renamed.message();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    // Recorded only after the rename, so a failed write never puts its path up for removal.
    mWritten.push_back(path);
    return true;
}

bool OutputFiles::writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                             std::string& error) {
    return writeWith(
        path,
        [&](const std::filesystem::path& temporary, std::string& reason) {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Closing flushes the buffer, so the test after it catches a late write error as well
            // as a failed open.
            file.close();
            if (!file) {
                reason = "Unable to write file '" + temporary.string() + "'";
                return false;
            }
            return true;
        },
        error);
}

} // namespace norvo::importer
