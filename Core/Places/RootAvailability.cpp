#include "Core/Places/RootAvailability.hpp"

#include <algorithm>

#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/PathFilter.hpp"
#include "Core/Foundation/PathText.hpp"

namespace morrowlake {

RootAvailability::RootAvailability(Rule rule, System system, std::set<std::string> excluded)
    : rule_(rule), system_(std::move(system)), excluded_(std::move(excluded)) {}

RootAvailability RootAvailability::all() { return RootAvailability(Rule::all, System{}, {}); }

RootAvailability RootAvailability::live() { return live(System{}); }

RootAvailability RootAvailability::live(System system) { return RootAvailability(Rule::live, std::move(system), {}); }

RootAvailability RootAvailability::keepingUnmounted() { return keepingUnmounted(System{}); }

RootAvailability RootAvailability::keepingUnmounted(System system) {
    return RootAvailability(Rule::keepingUnmounted, std::move(system), {});
}

RootAvailability RootAvailability::excluding(std::set<std::string> roots) {
    return RootAvailability(Rule::excluding, System{}, std::move(roots));
}

bool RootAvailability::includes(const std::string& root) const {
    switch (rule_) {
        case Rule::all: return true;
        case Rule::excluding: return !excluded_.contains(root);
        case Rule::live: return isLive(root);
        case Rule::keepingUnmounted: {
            const FileManager& files = *system_.fileManager;
            if (isLive(root)) return true;
            if (VanishedRoots::exists(root, files)) return false;
            std::shared_ptr<const MountTable> mounts = system_.mounts ? system_.mounts : MountTable::current();
            return !VanishedRoots::isPurgeable(root, files, mounts.get());
        }
    }
    return false;
}

bool RootAvailability::isLive(const std::string& root) const {
    if (!VanishedRoots::exists(root, *system_.fileManager)) return false;
    const Environment environment = system_.environment ? *system_.environment : processEnvironment();
    if (AppPaths::allowsTemporaryRoots(environment)) return true;
    const std::string home = system_.home ? *system_.home : currentHomeDirectory();
    return !PathFilter::isTemporaryLocation(root, home, environment);
}

bool VanishedRoots::exists(const std::string& root, const FileManager& fileManager) {
    std::string n = DirectoryLabel::normalize(root);
    if (n.empty() || n == "/") return true;
    return fileManager.fileExists(n);
}

std::vector<std::string> VanishedRoots::vanished(const std::vector<std::string>& roots, const FileManager& fileManager) {
    std::vector<std::string> gone;
    for (const std::string& root : roots) {
        std::string n = DirectoryLabel::normalize(root);
        if (n.empty() || n == "/") continue;
        if (!fileManager.fileExists(n)) gone.push_back(root);
    }
    std::sort(gone.begin(), gone.end());
    return gone;
}

std::optional<std::string> VanishedRoots::volumeMountPoint(const std::string& normalizedPath) {
    if (!normalizedPath.starts_with('/')) return std::nullopt;
    std::vector<std::string> parts = PathText::components(normalizedPath);
    // The components that name a volume's folder below each volumes folder.
    size_t depth = 0;
    if (!parts.empty() && parts[0] == "media") depth = 3;
    else if (parts.size() >= 2 && parts[0] == "run" && parts[1] == "media") depth = 4;
    else if (!parts.empty() && parts[0] == "mnt") depth = 2;
    else return std::nullopt;
    if (parts.size() < depth) return std::string();
    std::string point;
    for (size_t i = 0; i < depth; ++i) point += "/" + parts[i];
    return point;
}

bool VanishedRoots::isPurgeable(const std::string& root, const FileManager& fileManager, const MountTable* mounts) {
    if (exists(root, fileManager)) return false;
    std::optional<std::string> volume = volumeMountPoint(DirectoryLabel::normalize(root));
    if (!volume) return true;
    if (volume->empty()) return false;
    std::shared_ptr<const MountTable> current;
    if (!mounts) {
        current = MountTable::current();
        mounts = current.get();
    }
    return mounts->isMounted(*volume);
}

}  // namespace morrowlake
