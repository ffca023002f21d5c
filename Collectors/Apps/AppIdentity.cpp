#include "Collectors/Apps/AppIdentity.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace morrowlake {
namespace {

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerASCII);
    return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) { return lowered(a) == lowered(b); }

std::string_view lastDottedPart(std::string_view id) {
    std::size_t dot = id.rfind('.');
    return dot == std::string_view::npos ? id : id.substr(dot + 1);
}

std::string baseName(std::string_view path) { return std::filesystem::path(std::string(path)).filename().string(); }

// The systemd escape of "-" inside a unit name's id part.
std::string unescapedDashes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 4) == "\\x2d") {
            out.push_back('-');
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool isUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = text[i];
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool entryMatchesWindow(const platform::desktop::DesktopEntry& entry, const std::optional<std::string>& instanceName,
                        const std::optional<std::string>& className, const std::optional<std::string>& executable) {
    for (const auto* name : {&className, &instanceName}) {
        if (!*name || (*name)->empty()) continue;
        const std::string& value = **name;
        if (entry.startupWMClass && sameIgnoringCase(*entry.startupWMClass, value)) return true;
        if (sameIgnoringCase(entry.id, value) || sameIgnoringCase(lastDottedPart(entry.id), value)) return true;
        if (entry.program && sameIgnoringCase(*entry.program, value)) return true;
    }
    return entry.program && executable && *entry.program == baseName(*executable);
}

}  // namespace

AppIdentity::AppIdentity(std::shared_ptr<const platform::proc::ProcReader> proc,
                         std::shared_ptr<const platform::desktop::DesktopEntries> desktop)
    : proc_(std::move(proc)), desktop_(std::move(desktop)) {}

std::string AppIdentity::aliased(std::string_view identifier) {
    // Desktop-file ids, WM_CLASS names, Flatpak and Snap ids of the browsers whose identifiers
    // the browser families and the private-browsing rules are keyed on.
    static const std::map<std::string, std::string, std::less<>> aliases{
        {"firefox", "org.mozilla.firefox"},
        {"firefox-esr", "org.mozilla.firefox"},
        {"firefox_firefox", "org.mozilla.firefox"},
        {"mozilla firefox", "org.mozilla.firefox"},
        {"firefox-developer-edition", "org.mozilla.firefoxdeveloperedition"},
        {"firefoxdeveloperedition", "org.mozilla.firefoxdeveloperedition"},
        {"firefox-devedition", "org.mozilla.firefoxdeveloperedition"},
        {"google-chrome", "com.google.Chrome"},
        {"google-chrome-stable", "com.google.Chrome"},
        {"com.google.chrome", "com.google.Chrome"},
        {"google-chrome-beta", "com.google.Chrome.beta"},
        {"google-chrome-unstable", "com.google.Chrome.canary"},
        {"brave-browser", "com.brave.Browser"},
        {"brave-browser-stable", "com.brave.Browser"},
        {"com.brave.browser", "com.brave.Browser"},
        {"brave_brave", "com.brave.Browser"},
        {"brave-browser-beta", "com.brave.Browser.beta"},
        {"microsoft-edge", "com.microsoft.edgemac"},
        {"microsoft-edge-stable", "com.microsoft.edgemac"},
        {"microsoft-edge-beta", "com.microsoft.edgemac"},
        {"microsoft-edge-dev", "com.microsoft.edgemac"},
        {"com.microsoft.edge", "com.microsoft.edgemac"},
    };
    auto found = aliases.find(lowered(identifier));
    if (found == aliases.end()) return std::string(identifier);
    return found->second;
}

std::optional<AppIdentity::LaunchScope> AppIdentity::launchScope(std::string_view cgroupPath) {
    std::size_t slash = cgroupPath.rfind('/');
    std::string_view unit = slash == std::string_view::npos ? cgroupPath : cgroupPath.substr(slash + 1);
    if (unit.starts_with("snap.")) {
        std::string_view rest = unit.substr(5);
        if (rest.ends_with(".scope")) rest.remove_suffix(6);
        std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos || dot == 0) return std::nullopt;
        std::string_view name = rest.substr(0, dot);
        std::string_view app = rest.substr(dot + 1);
        if (app.size() > 37 && isUUID(app.substr(app.size() - 36)) && app[app.size() - 37] == '-')
            app.remove_suffix(37);
        app = app.substr(0, app.find('.'));
        if (app.empty()) return std::nullopt;
        return LaunchScope{std::string(name) + "_" + std::string(app), false};
    }
    if (!unit.starts_with("app-")) return std::nullopt;
    std::string_view rest = unit.substr(4);
    if (rest.ends_with(".scope")) {
        rest.remove_suffix(6);
        std::size_t dash = rest.rfind('-');
        if (dash == std::string_view::npos) return std::nullopt;  // a scope always ends in "-<random>"
        rest = rest.substr(0, dash);
    } else if (rest.ends_with(".service")) {
        rest.remove_suffix(8);
        rest = rest.substr(0, rest.find('@'));
    } else {
        return std::nullopt;
    }
    std::string_view launcher;
    if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        launcher = rest.substr(0, dash);
        rest = rest.substr(dash + 1);
    }
    std::string id = unescapedDashes(rest);
    if (id.empty()) return std::nullopt;
    return LaunchScope{std::move(id), launcher == "flatpak"};
}

std::optional<std::string> AppIdentity::flatpakID(int32_t pid) const {
    if (!proc_ || pid <= 0) return std::nullopt;
    if (auto id = proc_->environmentValue(pid, "FLATPAK_ID"); id && !id->empty()) return id;
    for (const std::string& path : proc_->cgroupPaths(pid))
        if (auto scope = launchScope(path); scope && scope->isFlatpak) return scope->applicationID;
    return std::nullopt;
}

std::vector<std::string> AppIdentity::launchedDesktopIDs(int32_t pid) const {
    std::vector<std::string> ids;
    if (!proc_ || pid <= 0) return ids;
    auto add = [&ids](std::string id) {
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    };
    for (const std::string& path : proc_->cgroupPaths(pid))
        if (auto scope = launchScope(path); scope && !scope->isFlatpak) add(scope->applicationID);
    if (auto file = proc_->environmentValue(pid, "GIO_LAUNCHED_DESKTOP_FILE")) {
        std::string base = baseName(*file);
        if (base.ends_with(".desktop")) add(base.substr(0, base.size() - 8));
    }
    return ids;
}

std::optional<platform::desktop::DesktopEntry> AppIdentity::launchedEntry(
    int32_t pid, const std::optional<std::string>& instanceName, const std::optional<std::string>& className) const {
    if (!desktop_) return std::nullopt;
    bool hasWindowClass = (instanceName && !instanceName->empty()) || (className && !className->empty());
    std::optional<std::string> executable = proc_ ? proc_->executablePath(pid) : std::nullopt;
    for (const std::string& id : launchedDesktopIDs(pid)) {
        auto entry = desktop_->entry(id);
        if (!entry) continue;
        // A program started from a terminal inherits the terminal's scope; only an entry that
        // fits the window is taken as the window's.
        if (!hasWindowClass || entryMatchesWindow(*entry, instanceName, className, executable)) return entry;
    }
    return std::nullopt;
}

DeviceApp AppIdentity::application(std::optional<int32_t> pid, const std::optional<std::string>& instanceName,
                                   const std::optional<std::string>& className) const {
    std::optional<std::string> windowClass;
    if (className && !className->empty()) windowClass = className;
    else if (instanceName && !instanceName->empty()) windowClass = instanceName;

    if (pid && *pid > 0) {
        if (auto flatpak = flatpakID(*pid)) {
            auto entry = desktop_ ? desktop_->entry(*flatpak) : std::nullopt;
            std::string name = entry && entry->name ? *entry->name : windowClass.value_or(*flatpak);
            return {aliased(*flatpak), std::move(name)};
        }
    }
    std::optional<platform::desktop::DesktopEntry> entry;
    if (pid && *pid > 0) entry = launchedEntry(*pid, instanceName, className);
    if (!entry && desktop_) entry = desktop_->entryForWindowClass(instanceName, className);
    if (entry) return {aliased(entry->id), entry->name ? *entry->name : windowClass.value_or(entry->id)};
    if (windowClass) return {aliased(*windowClass), *windowClass};
    if (pid && *pid > 0 && proc_) {
        if (auto executable = proc_->executablePath(*pid)) {
            std::string base = baseName(*executable);
            if (!base.empty()) return {aliased(base), base};
        }
    }
    std::string unknown = "unknown." + std::to_string(pid && *pid > 0 ? *pid : 0);
    return {unknown, unknown};
}

std::optional<DeviceApp> AppIdentity::containingApplication(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    if (auto flatpak = flatpakID(pid)) {
        auto entry = desktop_ ? desktop_->entry(*flatpak) : std::nullopt;
        return DeviceApp{aliased(*flatpak), entry && entry->name ? *entry->name : *flatpak};
    }
    if (auto entry = launchedEntry(pid, std::nullopt, std::nullopt))
        return DeviceApp{aliased(entry->id), entry->name ? *entry->name : entry->id};
    return std::nullopt;
}

}  // namespace morrowlake
