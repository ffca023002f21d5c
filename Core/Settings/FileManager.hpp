#pragma once

#include <string>

namespace morrowlake {

// The file-system questions the path rules ask, behind an interface so tests can answer them.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Something (file, folder, or a link to one) exists at the path. The real file system
    // answers false only when the path names nothing (ENOENT, ENOTDIR).
    virtual bool fileExists(const std::string& path) const = 0;

    // The real file system.
    static const FileManager& standard();
};

}  // namespace morrowlake
