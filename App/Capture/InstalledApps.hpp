#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Collectors/Apps/DeviceApp.hpp"
#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace platform::desktop {
class DesktopEntries;
}

// An application the settings views can name: its identifier as the capture rules know it
// (the desktop-file id on Linux, case kept), its name, and where its icon comes from.
struct InstalledApp {
    std::string bundleID;
    std::string name;
    std::optional<std::string> iconPath;  // the desktop file

    bool operator==(const InstalledApp&) const = default;
};

// The open panels of the always-ignore lists; the Widgets dialogs live with the views.
class InstalledAppsChooser {
public:
    virtual ~InstalledAppsChooser() = default;
    // The identifiers of the chosen applications; empty when cancelled.
    virtual std::vector<std::string> choose() = 0;
    // The chosen folders in the panel's order; empty when cancelled.
    virtual std::vector<std::filesystem::path> chooseIgnoredFolders() = 0;

    static constexpr const char* buttonTitle = "Always ignore";
    static constexpr const char* appsMessage = "Choose apps whose window titles Morrowlake must never store.";
    static constexpr const char* foldersMessage =
        "Choose folders Morrowlake must never name — in file activity or in a window title.";
};

// Names applications for the settings views: from their desktop entries, and from the windows
// on the display for the running ones. Main thread.
class InstalledApps {
public:
    using RunningSource = std::function<std::vector<DeviceApp>()>;

    // This application's own identifiers, never listed as running.
    static const std::set<std::string>& ownBundleIDs();

    // `running`: the display's applications, one per managed window, in the window manager's order.
    InstalledApps(std::shared_ptr<const platform::desktop::DesktopEntries> entries, RunningSource running);
    // Over the installed desktop entries and the X11 display.
    static InstalledApps live();

    InstalledApp describe(const std::string& bundleID) const;
    // Without repeats (identifiers compared ignoring case), this application or the excluded
    // ones; sorted by name ignoring case, equal names in the display's order.
    std::vector<InstalledApp> running(const std::vector<std::string>& excluding) const;

    // The Icon key of the app's desktop entry (a theme icon name or an absolute file); none
    // without an entry or key.
    static std::optional<std::string> iconName(const InstalledApp& app);

    // The desktop-file id of a chosen ".desktop" file; none for another file.
    static std::optional<std::string> identifier(const std::filesystem::path& desktopFile);

private:
    std::shared_ptr<const platform::desktop::DesktopEntries> entries_;
    RunningSource running_;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::InstalledApp> {
    std::size_t operator()(const morrowlake::InstalledApp& app) const noexcept {
        std::size_t seed = std::hash<std::string>{}(app.bundleID);
        for (std::size_t part : {std::hash<std::string>{}(app.name), std::hash<std::string>{}(app.iconPath.value_or(""))})
            seed = morrowlake::hashCombine(seed, part);
        return seed;
    }
};
