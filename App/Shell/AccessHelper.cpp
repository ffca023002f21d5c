#include "App/Shell/AccessHelper.hpp"

#include <unistd.h>

#include <system_error>
#include <vector>

#ifndef MORROWLAKE_VERSION
#define MORROWLAKE_VERSION ""
#endif
#ifndef MORROWLAKE_BUILD_NUMBER
#define MORROWLAKE_BUILD_NUMBER ""
#endif
#ifndef MORROWLAKE_INSTALL_BINDIR
#define MORROWLAKE_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace morrowlake {

namespace {
bool isExecutableFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}
}  // namespace

std::filesystem::path AccessHelper::runningExecutable() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable;
}

std::optional<std::filesystem::path> AccessHelper::bundledURL() {
    auto executable = runningExecutable();
    if (executable.empty()) return std::nullopt;
    auto candidate = executable.parent_path() / toolName;
    if (!isExecutableFile(candidate)) return std::nullopt;
    return candidate;
}

bool AccessHelper::isBundled() { return bundledURL().has_value(); }

std::optional<std::string> AccessHelper::path() { return path(runningExecutable()); }

std::optional<std::string> AccessHelper::dataFolderForClients(const AppPaths& paths) {
    if (paths.isDefaultContainer()) return std::nullopt;
    return paths.container().string();
}

std::optional<std::string> AccessHelper::path(const std::filesystem::path& executable) {
    std::vector<std::filesystem::path> candidates;
    if (!executable.empty()) {
        auto folder = executable.parent_path();
        candidates.push_back(folder / toolName);
        candidates.push_back((folder.parent_path() / "CLI" / toolName).lexically_normal());
    }
    candidates.push_back(std::filesystem::path(MORROWLAKE_INSTALL_BINDIR) / toolName);
    for (const auto& candidate : candidates) {
        if (isExecutableFile(candidate)) return candidate.string();
    }
    return std::nullopt;
}

std::string AppVersion::shortVersion() { return display(MORROWLAKE_VERSION, std::nullopt); }

std::optional<std::string> AppVersion::buildNumber() {
    std::string build = MORROWLAKE_BUILD_NUMBER;
    return build.empty() ? std::nullopt : std::optional<std::string>(build);
}

std::string AppVersion::display() { return display(MORROWLAKE_VERSION, buildNumber()); }

std::string AppVersion::display(const std::string& version, const std::optional<std::string>& build) {
    std::string text = version.empty() ? "0.1.0" : version;
    if (build && !build->empty()) text += " (" + *build + ")";
    return text;
}

}  // namespace morrowlake
