#include "Support/NonTemporaryDirectory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Core/CaptureRules/PathFilter.hpp"

namespace morrowlake::testing {

namespace fs = std::filesystem;

NonTemporaryDirectory::NonTemporaryDirectory() {
    std::vector<std::string> candidates;
    if (const char* binary = std::getenv("MORROWLAKE_TEST_BINARY_DIR"); binary && *binary) candidates.emplace_back(binary);
    std::error_code error;
    candidates.push_back(fs::current_path(error).string());
    candidates.push_back(AppPaths::homeDirectory().string());

    const Environment environment = processEnvironment();
    const std::string home = AppPaths::homeDirectory().string();
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) continue;
        const std::string resolved = ResolvedPath::real(candidate);
        if (PathFilter::isTemporaryLocation(resolved, home, environment)) continue;
        if (::access(resolved.c_str(), W_OK) != 0) continue;
        std::string pattern = resolved + "/.morrowlake-fixture-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) continue;
        path_ = fs::path(buffer.data());
        return;
    }
    throw std::runtime_error("no writable folder outside the temporary locations");
}

NonTemporaryDirectory::~NonTemporaryDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace morrowlake::testing
