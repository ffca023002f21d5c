#include "Support/DatabaseTestSupport.hpp"

#include <sys/stat.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::testing {

ScopedUmask::ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() { ::umask(previous_); }

std::set<std::string> folderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

bool fileContains(const std::filesystem::path& file, const std::string& needle) {
    return readFile(file).find(needle) != std::string::npos;
}

}  // namespace morrowlake::testing
