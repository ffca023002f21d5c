#pragma once

#include <filesystem>
#include <string>

namespace morrowlake::testing {

// A fresh folder outside every temporary location (the file filters refuse those), removed
// with its contents: below the build tree, else the working folder, else the home folder,
// whichever is not itself temporary. The checkout may well live below /tmp.
class NonTemporaryDirectory {
public:
    NonTemporaryDirectory();
    ~NonTemporaryDirectory();
    NonTemporaryDirectory(const NonTemporaryDirectory&) = delete;
    NonTemporaryDirectory& operator=(const NonTemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace morrowlake::testing
