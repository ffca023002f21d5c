#include "Core/Settings/FileManager.hpp"

#include <cerrno>

#include <sys/stat.h>

namespace morrowlake {

namespace {
class SystemFileManager final : public FileManager {
public:
    bool fileExists(const std::string& path) const override {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) return true;
        // Only a missing entry is gone: a folder we may not read, or a flaky disk, must not
        // lose its rows.
        return errno != ENOENT && errno != ENOTDIR;
    }
};
}  // namespace

const FileManager& FileManager::standard() {
    static const SystemFileManager manager;
    return manager;
}

}  // namespace morrowlake
