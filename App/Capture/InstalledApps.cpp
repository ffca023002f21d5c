#include "App/Capture/InstalledApps.hpp"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cctype>

#include "Collectors/Apps/AppIdentity.hpp"
#include "Collectors/Apps/X11RunningApplications.hpp"
#include "Platform/Linux/Desktop/DesktopEntries.hpp"
#include "Platform/Linux/Proc/ProcReader.hpp"
#include "Platform/Linux/X11/X11ActiveWindow.hpp"

namespace morrowlake {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string withoutAppSuffix(std::string name) {
    const std::string suffix = ".app";
    for (std::size_t found = name.find(suffix); found != std::string::npos; found = name.find(suffix, found))
        name.erase(found, suffix.size());
    return name;
}

}  // namespace

const std::set<std::string>& InstalledApps::ownBundleIDs() {
    static const std::set<std::string> identifiers = {"com.morrowlake.app", "morrowlake"};
    return identifiers;
}

InstalledApps::InstalledApps(std::shared_ptr<const platform::desktop::DesktopEntries> entries, RunningSource running)
    : entries_(std::move(entries)), running_(std::move(running)) {}

InstalledApps InstalledApps::live() {
    auto entries = std::make_shared<const platform::desktop::DesktopEntries>();
    auto identity = std::make_shared<const AppIdentity>(std::make_shared<const platform::proc::ProcReader>(), entries);
    auto windows = std::make_shared<X11RunningApplications>(std::make_shared<platform::x11::X11ActiveWindow>(),
                                                            identity);
    return InstalledApps(entries, [windows] { return windows->applications(); });
}

InstalledApp InstalledApps::describe(const std::string& bundleID) const {
    std::optional<platform::desktop::DesktopEntry> entry = entries_ ? entries_->entry(bundleID) : std::nullopt;
    if (!entry) return {bundleID, bundleID, std::nullopt};
    std::string name = withoutAppSuffix(entry->name.value_or(entry->id));
    if (name.empty()) name = bundleID;
    return {bundleID, name, entry->path.string()};
}

std::vector<InstalledApp> InstalledApps::running(const std::vector<std::string>& excluding) const {
    std::set<std::string> skipped;
    for (const std::string& identifier : excluding) skipped.insert(lowered(identifier));
    for (const std::string& own : ownBundleIDs()) skipped.insert(lowered(own));

    std::vector<InstalledApp> result;
    std::set<std::string> taken;
    for (const DeviceApp& app : running_ ? running_() : std::vector<DeviceApp>{}) {
        if (app.bundleID.empty()) continue;
        std::string key = lowered(app.bundleID);
        if (skipped.count(key) || !taken.insert(key).second) continue;
        std::optional<platform::desktop::DesktopEntry> entry = entries_ ? entries_->entry(app.bundleID) : std::nullopt;
        result.push_back({app.bundleID, app.name.empty() ? app.bundleID : app.name,
                          entry ? std::optional<std::string>(entry->path.string()) : std::nullopt});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&collator](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return result;
}

std::optional<std::string> InstalledApps::iconName(const InstalledApp& app) {
    if (!app.iconPath) return std::nullopt;
    auto entry = platform::desktop::DesktopEntries::parse(*app.iconPath, app.bundleID);
    return entry ? entry->icon : std::nullopt;
}

std::optional<std::string> InstalledApps::identifier(const std::filesystem::path& desktopFile) {
    if (desktopFile.extension() != ".desktop") return std::nullopt;
    auto entry = platform::desktop::DesktopEntries::parse(desktopFile, desktopFile.stem().string());
    if (!entry || entry->id.empty()) return std::nullopt;
    return entry->id;
}

}  // namespace morrowlake
