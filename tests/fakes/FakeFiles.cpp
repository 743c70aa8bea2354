/*
 * Serves file requests from the maps a test fills; a refused request returns false with a reason
 * and leaves the stored files and folders as they were.
 */
#include "fakes/FakeFiles.h"

namespace norvo::fakes {

bool FakeFiles::isRegularFile(const std::string& path) {
    mQueried.push_back(path);
    return mFiles.count(path) != 0;
}

bool FakeFiles::readFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes,
                         std::string& reason) {
    const auto file = mFiles.find(path);
    if (file == mFiles.end()) {
        reason = "No such file or directory";
        return false;
    }
    if (file->second.size() > maxSize) {
        reason = "larger than " + std::to_string(maxSize) + " bytes";
        return false;
    }
    // Appends, so bytes the caller already holds stay in front; a file of exactly maxSize still
    // passes the check above.
    bytes.insert(bytes.end(), file->second.begin(), file->second.end());
    return true;
}

bool FakeFiles::replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& reason) {
    if (mFolders.count(path) != 0) {
        reason = "Is a directory";
        return false;
    }
    if (!mWriteError.empty()) {
        reason = mWriteError;
        return false;
    }
    mFiles[path].assign(bytes.begin(), bytes.end());
    return true;
}

bool FakeFiles::makeFolder(const std::string& path, std::string& reason) {
    // The insert both adds the folder and detects a duplicate; the file test comes first, so a
    // name taken by a file is not added.
    if (mFiles.count(path) != 0 || !mFolders.insert(path).second) {
        reason = "File exists";
        return false;
    }
    return true;
}

} // namespace norvo::fakes
