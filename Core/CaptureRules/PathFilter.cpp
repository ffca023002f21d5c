#include "Core/CaptureRules/PathFilter.hpp"

#include <algorithm>

#include "Core/Foundation/PathText.hpp"
#include "Core/CaptureRules/PathPrefix.hpp"
#include "Core/CaptureRules/TemporaryLocations.hpp"

namespace morrowlake {

namespace {

bool listed(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

PathFilter::PathFilter(IgnoreClasses classes, std::vector<std::string> roots, std::string homeDirectory,
                       std::optional<std::vector<std::string>> temporaryLocations,
                       std::shared_ptr<ThrowawayDirectories> throwaway)
    : classes_(std::move(classes)),
      roots_(std::move(roots)),
      homeDirectory_(std::move(homeDirectory)),
      temporaryLocations_(std::move(temporaryLocations)),
      throwaway_(std::move(throwaway)) {
    for (std::string& root : roots_) root = PathText::trimmingTrailingSlashes(root);
    classPaths_ = TemporaryLocations::prepared(classes_.paths, homeDirectory_);
    std::vector<std::string> locations = temporaryLocations_
        ? *temporaryLocations_
        : TemporaryLocations::builtIn(homeDirectory_, processEnvironment());
    preparedTemporary_ = TemporaryLocations::prepared(locations, homeDirectory_);
}

bool PathFilter::isTemporaryLocation(std::string_view path, std::string_view home, const Environment& environment) {
    return TemporaryLocations::contains(
        TemporaryLocations::prepared(TemporaryLocations::builtIn(home, environment), home), path, home);
}

const std::string* PathFilter::rootOf(std::string_view path) const {
    const std::string* best = nullptr;
    for (const std::string& root : roots_) {
        if (PathPrefix::isSameOrBelow(path, root) && (!best || root.size() > best->size())) best = &root;
    }
    return best;
}

bool PathFilter::ignoredByFixedRules(const std::string& path, bool isDirectory) const {
    for (const std::string& classPath : classPaths_) {
        if (PathPrefix::isSameOrBelow(path, classPath)) return true;
    }

    const std::string* root = rootOf(path);
    // Names are judged below the root only: a root inside a "build" folder is still watched.
    std::string_view below = path;
    if (root) below = path == *root ? std::string_view() : std::string_view(path).substr(root->size());
    size_t start = 0;
    while (start < below.size()) {
        size_t end = std::min(below.find('/', start), below.size());
        std::string_view name = below.substr(start, end - start);
        bool isLast = end == below.size();
        if (!name.empty()) {
            if ((!isLast || isDirectory) && listed(classes_.directoryNames, name)) return true;
            if (isLast && !isDirectory && IgnoreClasses::matchesFileName(classes_.fileNames, name)) return true;
        }
        start = end + 1;
    }

    // Changed paths come from resolved roots; resolving each one again would cost a
    // system call per change, and a removed file has nothing left to resolve.
    return TemporaryLocations::contains(preparedTemporary_, path, homeDirectory_, false);
}

PathFilter::Decision PathFilter::decision(std::string_view rawPath, bool isDirectory) const {
    std::string path = PathText::trimmingTrailingSlashes(rawPath);
    if (ignoredByFixedRules(path, isDirectory)) return Decision::ignored();

    const std::string* root = rootOf(path);
    if (root && throwaway_) {
        // A file is judged by its folder, so the prober caches folders only.
        std::string_view probeFrom = path;
        if (!isDirectory) probeFrom = std::string_view(path).substr(0, std::max<size_t>(path.rfind('/'), 1));
        if (throwaway_->container(probeFrom, *root)) return Decision::ignored();
    }
    return Decision::counted(std::move(path), true);
}

bool PathFilter::ignoresEverythingIn(std::string_view directory) const {
    // Each fixed rule that holds for a folder holds for everything below it.
    return ignoredByFixedRules(PathText::trimmingTrailingSlashes(directory), true);
}

}  // namespace morrowlake
