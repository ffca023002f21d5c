#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Core/Encryption/DatabaseKey.hpp"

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

// Where benchmarks keep databases that take long to fill: MORROWLAKE_BENCH_CACHE, else
// ~/.cache/morrowlake-bench; owner-only.
inline std::filesystem::path benchCacheFolder() {
    const char* override = std::getenv("MORROWLAKE_BENCH_CACHE");
    std::filesystem::path folder;
    if (override && *override) {
        folder = override;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::filesystem::path(home && *home ? home : "/tmp") / ".cache" / "morrowlake-bench";
    }
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

// The hex key a benchmark wrote beside its cached database; none when absent or unreadable.
inline std::optional<DatabaseKey> readBenchKey(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string hex;
    if (!(in >> hex)) return std::nullopt;
    return DatabaseKey::fromHex(hex);
}

// A size line of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; 0 when missing.
inline int64_t residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string name(field);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return std::stoll(line.substr(name.size())) * 1024;
    return 0;
}

// Starts a new peak for "VmHWM:".
inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A small seeded generator (PCG constants): the same rows on every run.
inline uint64_t nextRandom(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

// The value at `fraction` (0.5 for the median) of the sorted values; 0 for none.
inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

}  // namespace morrowlake
