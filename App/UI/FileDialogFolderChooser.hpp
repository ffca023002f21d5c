#pragma once

#include "App/Startup/Permissions.hpp"

namespace morrowlake {

// The folder panel: Qt's own file dialog (the platform's native one cannot choose several
// folders), folders only, several at once, no new folders.
class FileDialogFolderChooser final : public FolderChooser {
public:
    std::vector<std::filesystem::path> chooseFolders(const std::filesystem::path& startingAt,
                                                     const std::string& buttonTitle,
                                                     const std::string& message) override;
    // A warning box over the active window: "Watch anyway" or "Cancel".
    bool confirmWatching(const std::filesystem::path& folder, const std::string& warning) override;
};

}  // namespace morrowlake
