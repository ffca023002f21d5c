#include "Core/Settings/FileManager.hpp"

#include <sys/stat.h>

namespace morrowlake {

namespace {
class SystemFileManager final : public FileManager {
public:
    bool fileExists(const std::string& path) const override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }
};
}  // namespace

const FileManager& FileManager::standard() {
    static const SystemFileManager manager;
    return manager;
}

}  // namespace morrowlake
