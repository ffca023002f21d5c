#include "Core/Foundation/AppPaths.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <optional>
#include <vector>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/ResolvedPath.hpp"

extern char** environ;

namespace morrowlake {

Environment processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

namespace {

const std::string* lookup(const Environment& environment, const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : &found->second;
}

// MORROWLAKE_HOME when set and not empty, tilde expanded, made absolute; else nothing.
std::optional<std::filesystem::path> homeOverride(const Environment& environment) {
    const std::string* value = lookup(environment, "MORROWLAKE_HOME");
    if (!value || value->empty()) return std::nullopt;
    std::string expanded = PathText::expandingTilde(*value, AppPaths::homeDirectory(environment).string());
    std::filesystem::path folder(expanded);
    if (folder.is_relative()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(folder, error);
        if (!error) folder = absolute;
    }
    return std::filesystem::path(PathText::trimmingTrailingSlashes(folder.string()));
}

bool sameComponent(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string& x = a.native();
    const std::string& y = b.native();
    if (x == y) return true;
    icu::UnicodeString left = icu::UnicodeString::fromUTF8(x);
    icu::UnicodeString right = icu::UnicodeString::fromUTF8(y);
    return left.caseCompare(right, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace

AppPaths::AppPaths(std::filesystem::path container) : container_(std::move(container)) {}

AppPaths AppPaths::live() { return live(processEnvironment()); }

AppPaths AppPaths::live(const Environment& environment) {
    if (auto folder = homeOverride(environment)) return AppPaths(*folder);
    return AppPaths(defaultContainer(environment));
}

std::filesystem::path AppPaths::homeDirectory(const Environment& environment) {
    const std::string* home = lookup(environment, "HOME");
    if (home && !home->empty()) return std::filesystem::path(*home);
    // Not from the process environment: the password database is the only other source.
    std::string fromDatabase = passwordDatabaseHome();
    return std::filesystem::path(fromDatabase.empty() ? "/" : fromDatabase);
}

std::filesystem::path AppPaths::homeDirectory() { return std::filesystem::path(currentHomeDirectory()); }

std::filesystem::path AppPaths::defaultContainer(const Environment& environment) {
    const std::string* data = lookup(environment, "XDG_DATA_HOME");
    if (data && !data->empty() && (*data)[0] == '/') {
        return std::filesystem::path(PathText::trimmingTrailingSlashes(*data)) / "Morrowlake";
    }
    return homeDirectory(environment) / ".local" / "share" / "Morrowlake";
}

std::filesystem::path AppPaths::defaultContainer() { return defaultContainer(processEnvironment()); }

std::filesystem::path AppPaths::claudeSettingsURL() { return homeDirectory() / ".claude" / "settings.json"; }

std::filesystem::path AppPaths::claudeSettingsURL(const Environment& environment) {
    return homeDirectory(environment) / ".claude" / "settings.json";
}

std::filesystem::path AppPaths::codexSessionsDirectory() { return homeDirectory() / ".codex" / "sessions"; }

bool AppPaths::allowsTemporaryRoots(const Environment& environment) {
    const std::string* allow = lookup(environment, "MORROWLAKE_ALLOW_TEMP_ROOTS");
    if (!allow || *allow != "1") return false;
    auto folder = homeOverride(environment);
    if (!folder) return false;
    return !isInsideRealContainer(*folder, environment);
}

bool AppPaths::isInside(const std::filesystem::path& folder, const std::filesystem::path& container) {
    std::filesystem::path resolvedFolder = ResolvedPath::resolvingExistingPrefix(folder);
    std::filesystem::path resolvedContainer = ResolvedPath::resolvingExistingPrefix(container);
    std::vector<std::filesystem::path> inner;
    for (const auto& part : resolvedFolder) {
        if (!part.empty()) inner.push_back(part);
    }
    std::vector<std::filesystem::path> outer;
    for (const auto& part : resolvedContainer) {
        if (!part.empty()) outer.push_back(part);
    }
    if (inner.size() < outer.size()) return false;
    for (size_t i = 0; i < outer.size(); ++i) {
        if (!sameComponent(inner[i], outer[i])) return false;
    }
    return true;
}

bool AppPaths::isInsideRealContainer(const std::filesystem::path& folder, const Environment& environment) {
    if (isInside(folder, defaultContainer(environment))) return true;
    // A shell with another HOME or XDG_DATA_HOME still must not reach the account's real history.
    std::string accountHome = passwordDatabaseHome();
    if (accountHome.empty()) return false;
    return isInside(folder, std::filesystem::path(accountHome) / ".local" / "share" / "Morrowlake");
}

bool AppPaths::isInsideRealContainer(const std::filesystem::path& folder) {
    return isInsideRealContainer(folder, processEnvironment());
}

bool AppPaths::isDefaultContainer() const {
    std::filesystem::path standard = defaultContainer();
    return isInside(container_, standard) && isInside(standard, container_);
}

std::filesystem::path AppPaths::databaseURL() const { return container_ / "morrowlake.sqlite"; }
std::filesystem::path AppPaths::preMigrationBackupURL() const { return container_ / "morrowlake.sqlite.pre-migration"; }
std::filesystem::path AppPaths::settingsURL() const { return container_ / "settings.json"; }
std::filesystem::path AppPaths::trackersURL() const { return container_ / "trackers.json"; }
std::filesystem::path AppPaths::inboxDirectory() const { return container_ / "inbox"; }
std::filesystem::path AppPaths::claudeInboxURL() const { return inboxDirectory() / "claude.jsonl"; }
std::filesystem::path AppPaths::instanceLockURL() const { return container_ / "instance.lock"; }

void AppPaths::createContainerIfNeeded() const {
    // Folders it creates are 0700; an existing folder keeps its mode (it may be any folder
    // MORROWLAKE_HOME names).
    FilePermissions::createDirectories(container_);
    FilePermissions::restrict(settingsURL());
}

void AppPaths::createInboxIfNeeded() const {
    FilePermissions::createDirectories(inboxDirectory());
    FilePermissions::restrictDirectory(inboxDirectory());
}

}  // namespace morrowlake
