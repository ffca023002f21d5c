#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace morrowlake {

// A fresh folder under the system temporary folder for one benchmark run, removed with its
// contents. Benchmarks have no error path: a folder that cannot be made ends the run.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& prefix = "morrowlake-bench") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::filesystem::path path;
};

}  // namespace morrowlake
