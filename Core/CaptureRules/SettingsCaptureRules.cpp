// The capture-rule members of Settings, beside the rules they build: the record stays plain
// and Settings includes nothing of the capture rules.
#include <set>

#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/CaptureRules/PathFilter.hpp"
#include "Core/CaptureRules/ThrowawayDirectories.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

IgnoreRules Settings::ignoreRules() const {
    // The ignored folders are the ignored paths, built-in ones included.
    return IgnoreRules(std::set<std::string>(ignoredBundleIDs.begin(), ignoredBundleIDs.end()), ignoredDomains,
                       ignoredTitleKeywords, ignoredPaths,
                       IgnoreClasses{ignoredPaths, ignoredDirectoryNames, ignoredFileNames}, ignorePrivateBrowsing,
                       extraPrivateMarkers, currentHomeDirectory());
}

PathFilter Settings::pathFilter(const std::optional<std::vector<std::string>>& temporaryLocations) const {
    std::vector<std::string> resolvedRoots;
    for (const std::string& root : expandedRoots()) resolvedRoots.push_back(ResolvedPath::real(root));
    return PathFilter(IgnoreClasses{ignoredPaths, ignoredDirectoryNames, ignoredFileNames}, std::move(resolvedRoots),
                      currentHomeDirectory(), temporaryLocations, ThrowawayDirectories::live());
}

}  // namespace morrowlake
