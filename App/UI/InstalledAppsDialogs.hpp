#pragma once

#include "App/Capture/InstalledApps.hpp"

namespace morrowlake {

// The always-ignore panels as Qt file dialogs: desktop entries from the applications folders,
// and folders from the home folder.
class InstalledAppsDialogs final : public InstalledAppsChooser {
public:
    std::vector<std::string> choose() override;
    std::vector<std::filesystem::path> chooseIgnoredFolders() override;
};

}  // namespace morrowlake
