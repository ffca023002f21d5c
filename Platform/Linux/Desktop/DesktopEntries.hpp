#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The installed applications' .desktop files under the XDG data folders. The folders are
// injectable so tests read fixture trees. Plain Linux, nothing of ours.
namespace morrowlake::platform::desktop {

// The [Desktop Entry] group of one file, as far as identifying an application needs it.
struct DesktopEntry {
    std::string id;  // the desktop-file id without ".desktop": "org.gnome.Terminal", "kde4-dolphin"
    std::filesystem::path path;
    std::optional<std::string> name;            // the unlocalised Name
    std::optional<std::string> startupWMClass;  // StartupWMClass
    std::optional<std::string> program;         // the base name of Exec's program ("firefox")
    std::optional<std::string> icon;            // Icon: a theme icon name or an absolute file
    bool hidden = false;                        // Hidden=true: the entry counts as deleted

    bool operator==(const DesktopEntry&) const = default;
};

// Thread-safe. The index behind the window-class search is rebuilt when a folder changes.
class DesktopEntries {
public:
    static constexpr std::size_t maximumFiles = 8192;
    static constexpr std::size_t maximumFileBytes = 64 * 1024;

    // $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share:/usr/share).
    static std::vector<std::filesystem::path> defaultDataDirectories();

    // `dataDirectories` in order of precedence; each is searched in its "applications" folder.
    explicit DesktopEntries(std::vector<std::filesystem::path> dataDirectories = defaultDataDirectories());

    // The first file with this id; none for an unknown id or one marked Hidden.
    std::optional<DesktopEntry> entry(std::string_view id) const;
    // The application of a window's WM_CLASS: first an entry whose StartupWMClass equals the class
    // or the instance, then one whose id does, then one whose id's last dotted part does (all
    // ignoring ASCII case).
    std::optional<DesktopEntry> entryForWindowClass(const std::optional<std::string>& instanceName,
                                                    const std::optional<std::string>& className) const;

    // One file; none when it is unreadable, too large or has no [Desktop Entry] group.
    static std::optional<DesktopEntry> parse(const std::filesystem::path& path, std::string id);

private:
    struct Index {
        std::vector<std::filesystem::file_time_type> stamps;
        std::vector<DesktopEntry> entries;  // first occurrence of each id
    };
    std::vector<std::filesystem::path> applicationFolders() const;
    std::vector<std::filesystem::file_time_type> currentStamps() const;
    std::shared_ptr<const Index> index() const;

    std::vector<std::filesystem::path> dataDirectories_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const Index> index_;
};

}  // namespace morrowlake::platform::desktop
