#include "App/UI/Snapshot/SnapshotSwitches.hpp"

#include <algorithm>

#include "Core/Foundation/PathText.hpp"

namespace morrowlake {

bool SnapshotSwitches::contains(const std::vector<std::string>& arguments, const std::string& argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

std::optional<std::filesystem::path> SnapshotSwitches::directory(const std::vector<std::string>& arguments,
                                                                 const std::filesystem::path& currentFolder) {
    auto found = std::find(arguments.begin(), arguments.end(), snapshot);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    std::filesystem::path folder(PathText::expandingTilde(*std::next(found)));
    if (folder.is_relative()) folder = currentFolder / folder;
    folder = folder.lexically_normal();
    // "/a/b/" and "/a/b/." name the folder itself.
    if (folder.has_parent_path() && folder.filename().empty()) folder = folder.parent_path();
    return folder;
}

SnapshotSwitches SnapshotSwitches::read(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& currentFolder) {
    SnapshotSwitches switches;
    switches.folder = directory(arguments, currentFolder);
    switches.compact = contains(arguments, compactSwitch);
    switches.menuOnly = contains(arguments, menuOnlySwitch);
    switches.onboarding = contains(arguments, onboardingSwitch);
    switches.settings = contains(arguments, settingsSwitch);
    switches.diagnostics = contains(arguments, diagnosticsSwitch);
    switches.exportStage = contains(arguments, exportSwitch);
    return switches;
}

}  // namespace morrowlake
