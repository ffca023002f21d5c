#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/UnifiedDiff.hpp"
#include "Platform/Linux/Files/FileStatus.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// How often a write that keeps finding the file changed under it plans again before giving up.
constexpr int maximumWriteAttempts = 5;

std::string withoutLibraryPrefix(const std::string& text) {
    // nlohmann prefixes its messages with "[json.exception.…] ".
    if (!text.empty() && text.front() == '[') {
        if (size_t end = text.find("] "); end != std::string::npos) return text.substr(end + 2);
    }
    return text;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

json ourGroup(const std::string& command) {
    return json{{"hooks", json::array({json{{"type", "command"},
                                            {"command", command},
                                            {"timeout", ClaudeHookInstaller::timeoutSeconds}}})}};
}

}  // namespace

ClaudeHookInstaller::ClaudeHookInstaller(fs::path settingsURL, fs::path scriptURL, bool verifiesLocation,
                                         fs::path home)
    : settingsURL_(std::move(settingsURL)),
      scriptURL_(std::move(scriptURL)),
      verifiesLocation_(verifiesLocation),
      home_(home.empty() ? AppPaths::homeDirectory() : std::move(home)) {}

std::string ClaudeHookInstaller::command() const { return shellQuoted(scriptURL_.string()); }

std::optional<std::string> ClaudeHookInstaller::legacyCommand() const {
    const std::string path = scriptURL_.string();
    if (path.find_first_of("$`\\\"!") != std::string::npos) return std::nullopt;
    return "\"" + path + "\"";
}

fs::path ClaudeHookInstaller::backupURL() const { return fs::path(settingsURL_.string() + backupSuffix); }

bool ClaudeHookInstaller::settingsFileExists() const {
    std::error_code error;
    return fs::exists(settingsURL_, error);
}

std::string ClaudeHookInstaller::shellQuoted(std::string_view text) {
    std::string quoted(text);
    replaceAll(quoted, "'", "'\"'\"'");
    return "'" + quoted + "'";
}

std::string ClaudeHookInstaller::unquoted(std::string_view command) {
    const size_t first = command.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = command.find_last_not_of(" \t");
    const std::string_view text = command.substr(first, last - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return std::string(text.substr(1, text.size() - 2));
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return std::string(text);
    // One pass from the left: a quote that a decoded escape produced never starts another one.
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::string result;
    result.reserve(inner.size());
    for (size_t at = 0; at < inner.size();) {
        if (inner.substr(at, 5) == "'\"'\"'") {
            result += '\'';
            at += 5;
        } else if (inner.substr(at, 4) == "'\\''") {
            result += '\'';
            at += 4;
        } else {
            result += inner[at++];
        }
    }
    return result;
}

bool ClaudeHookInstaller::isMorrowlakeHandler(const json& handler) {
    if (!handler.is_object()) return false;
    auto command = handler.find("command");
    if (command == handler.end() || !command->is_string()) return false;
    const std::string path = unquoted(command->get<std::string>());
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? path : path.substr(slash + 1)) == scriptFileName;
}

fs::path ClaudeHookInstaller::bundledScriptURL() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path folder = executable.parent_path();
        for (const fs::path& candidate :
             {folder / scriptFileName, folder.parent_path() / "share" / "morrowlake" / scriptFileName}) {
            if (fs::is_regular_file(candidate, error)) return candidate;
        }
    }
    return fallbackScriptPath;
}

std::optional<std::string> ClaudeHookInstaller::transientLocation(const fs::path& script, std::string_view home) {
    const std::string path = script.lexically_normal().string();
    if (path.find("/AppTranslocation/") != std::string::npos) return "a temporary copy the system made of it";
    std::string homePath(home);
    while (homePath.size() > 1 && homePath.back() == '/') homePath.pop_back();
    if (!homePath.empty() && path.starts_with(homePath + "/Downloads/")) return "the Downloads folder";

    fs::path existing = script.lexically_normal();
    std::error_code error;
    while (!fs::exists(existing, error) && existing != existing.root_path() && existing.has_parent_path()) {
        existing = existing.parent_path();
    }
    if (auto readOnly = platform::files::FileStatus::isReadOnlyVolume(existing.string()); readOnly && *readOnly) {
        return path.starts_with("/Volumes/") ? "a disk image" : "a read-only volume";
    }
    return std::nullopt;
}

std::map<std::string, std::vector<std::string>> ClaudeHookInstaller::morrowlakeCommandsByEvent(const json& settings) {
    std::map<std::string, std::vector<std::string>> result;
    if (!settings.is_object()) return result;
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return result;
    for (const auto& [event, groups] : hooks->items()) {
        if (!groups.is_array()) continue;
        std::vector<std::string> commands;
        for (const json& group : groups) {
            if (!group.is_object()) continue;
            auto handlers = group.find("hooks");
            if (handlers == group.end() || !handlers->is_array()) continue;
            for (const json& handler : *handlers) {
                if (isMorrowlakeHandler(handler)) commands.push_back(handler["command"].get<std::string>());
            }
        }
        if (!commands.empty()) result[event] = std::move(commands);
    }
    return result;
}

json ClaudeHookInstaller::stripMorrowlake(const json& groups) {
    if (!groups.is_array()) return groups;
    json result = json::array();
    for (const json& group : groups) {
        if (!group.is_object()) {
            result.push_back(group);
            continue;
        }
        auto handlers = group.find("hooks");
        if (handlers == group.end() || !handlers->is_array()) {
            result.push_back(group);
            continue;
        }
        json kept = json::array();
        for (const json& handler : *handlers) {
            if (!isMorrowlakeHandler(handler)) kept.push_back(handler);
        }
        if (kept.empty() && group.size() == 1) continue;
        json shortened = group;
        shortened["hooks"] = std::move(kept);
        result.push_back(std::move(shortened));
    }
    return result;
}

json ClaudeHookInstaller::apply(const json& settings) const {
    json result = settings.is_object() ? settings : json::object();
    json hooks = result.contains("hooks") && result["hooks"].is_object() ? result["hooks"] : json::object();
    for (const char* event : hookEventKeys) {
        json list = hooks.contains(event) && hooks[event].is_array() ? hooks[event] : json::array();
        list = stripMorrowlake(list);
        list.push_back(ourGroup(command()));
        hooks[event] = std::move(list);
    }
    result["hooks"] = std::move(hooks);
    return result;
}

json ClaudeHookInstaller::removing(const json& settings) {
    if (!settings.is_object()) return settings;
    auto found = settings.find("hooks");
    if (found == settings.end() || !found->is_object()) return settings;
    json hooks = *found;
    json result = settings;
    for (const auto& [event, groups] : found->items()) {
        if (!groups.is_array()) continue;
        json stripped = stripMorrowlake(groups);
        if (stripped.empty()) {
            hooks.erase(event);
        } else {
            hooks[event] = std::move(stripped);
        }
    }
    if (hooks.empty()) {
        result.erase("hooks");
    } else {
        result["hooks"] = std::move(hooks);
    }
    return result;
}

std::string ClaudeHookInstaller::serialize(const json& settings) {
    std::string out;
    try {
        out = JSONWriter::write(settings, {.pretty = true, .invalidUTF8 = JSONWriter::InvalidUTF8::refuse});
    } catch (const std::exception& error) {
        throw ClaudeHookError::malformedSettings("could not re-encode the settings: " +
                                                 withoutLibraryPrefix(error.what()));
    }
    out += '\n';
    return out;
}

ClaudeHookInstaller::Snapshot ClaudeHookInstaller::snapshot() const {
    // Non-blocking and a regular file only: a FIFO there would hang the caller, a device such
    // as /dev/zero never ends.
    const int fd = ::open(settingsURL_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        throw ClaudeHookError::malformedSettings(FileError::describe(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw ClaudeHookError::malformedSettings(FileError::describe(errno));
    if (!S_ISREG(st.st_mode)) throw ClaudeHookError::malformedSettings("it is not a regular file");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ClaudeHookError::malformedSettings(FileError::describe(errno));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return Snapshot{std::move(bytes)};
}

std::optional<json> ClaudeHookInstaller::parseSettings(const Snapshot& snapshot) {
    if (!snapshot.bytes) return std::nullopt;
    if (snapshot.bytes->empty()) return json::object();
    struct TooDeep {};
    // The depth given for an opening bracket counts the containers around it.
    const json::parser_callback_t depthGuard = [](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= maximumNestingDepth) {
            throw TooDeep{};
        }
        return true;
    };
    json settings;
    try {
        settings = json::parse(*snapshot.bytes, depthGuard);
    } catch (const TooDeep&) {
        throw ClaudeHookError::malformedSettings("it is nested more than " + std::to_string(maximumNestingDepth) +
                                                 " levels deep");
    } catch (const json::exception& error) {
        throw ClaudeHookError::malformedSettings(withoutLibraryPrefix(error.what()));
    }
    if (!settings.is_object()) throw ClaudeHookError::malformedSettings("the top level is not an object");
    return settings;
}

bool ClaudeHookInstaller::holdsOurHandlers(const Snapshot& snapshot) {
    try {
        const std::optional<json> settings = parseSettings(snapshot);
        return settings && !morrowlakeCommandsByEvent(*settings).empty();
    } catch (const ClaudeHookError&) {
        return false;
    }
}

std::optional<json> ClaudeHookInstaller::readSettings() const { return parseSettings(snapshot()); }

void ClaudeHookInstaller::checkLocation() const {
    if (!verifiesLocation_) return;
    if (auto place = transientLocation(scriptURL_, home_.string())) throw ClaudeHookError::appNotInstalled(*place);
}

ClaudeHookChange ClaudeHookInstaller::plan(const Snapshot& snapshot, bool installing) const {
    const json settings = parseSettings(snapshot).value_or(json::object());
    ClaudeHookChange change;
    change.settingsURL = settingsURL_;
    if (snapshot.bytes && platform::text::validUTF8(*snapshot.bytes) == *snapshot.bytes) {
        change.currentText = *snapshot.bytes;
    }
    // Removing when nothing of ours is there changes nothing: no file is created, and the
    // user's file is not rewritten in our layout.
    const bool keepsText = !installing && !holdsOurHandlers(snapshot) &&
                           (!snapshot.bytes || change.currentText == *snapshot.bytes);
    change.proposedText = keepsText ? change.currentText : serialize(installing ? apply(settings) : removing(settings));
    const std::string name = settingsURL_.string();
    change.diff = UnifiedDiff::make(change.currentText, change.proposedText, name, name);
    change.createsFile = !snapshot.bytes;
    return change;
}

ClaudeHookChange ClaudeHookInstaller::plannedChange(bool installing) const {
    if (installing) checkLocation();
    return plan(snapshot(), installing);
}

ClaudeHookStatus ClaudeHookInstaller::status() const {
    std::optional<json> settings;
    try {
        settings = readSettings();
    } catch (const ClaudeHookError& error) {
        return ClaudeHookStatus::makeSettingsUnreadable(error.what());
    }
    if (!settings) return ClaudeHookStatus::makeNotInstalled();
    const auto byEvent = morrowlakeCommandsByEvent(*settings);
    std::vector<std::string> commands;
    for (const auto& [event, list] : byEvent) commands.insert(commands.end(), list.begin(), list.end());
    if (commands.empty()) return ClaudeHookStatus::makeNotInstalled();

    std::vector<std::string> missing;
    for (const char* event : hookEventKeys) {
        if (!byEvent.contains(event)) missing.emplace_back(event);
    }
    const std::string ours = command();
    const std::optional<std::string> legacy = legacyCommand();
    for (const std::string& found : commands) {
        if (found != ours && (!legacy || found != *legacy)) return ClaudeHookStatus::makeInstalledElsewhere(unquoted(found));
    }
    if (!missing.empty()) return ClaudeHookStatus::makeInstalledPartially(scriptURL_.string(), std::move(missing));
    return ClaudeHookStatus::makeInstalled(scriptURL_.string());
}

fs::path ClaudeHookInstaller::resolvedTarget() const {
    fs::path path = settingsURL_;
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(path, error); ++hop) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.lexically_normal();
}

bool ClaudeHookInstaller::write(const std::string& text, const Snapshot& expected) const {
    try {
        const fs::path folder = settingsURL_.parent_path();
        if (!folder.empty()) FilePermissions::createDirectories(folder);
        const fs::path target = resolvedTarget();

        // The last look before replacing: an edit made since the plan is never overwritten.
        if (snapshot().bytes != expected.bytes) return false;

        mode_t mode = FilePermissions::fileMode;
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
            const fs::path backup = backupURL();
            std::error_code error;
            const fs::file_status backupStatus = fs::symlink_status(backup, error);
            // The backup keeps the settings from before our first edit: a file that already holds
            // our handlers only stands in for it when there is none.
            if (fs::exists(backupStatus) && holdsOurHandlers(expected)) {
                AtomicFile::write(target, text, mode);
                return true;
            }
            if (fs::exists(backupStatus) && !fs::is_directory(backupStatus)) {
                if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
                    throw FileError::fromErrno(backup, errno, "Could not remove");
                }
            }
            // Written beside the settings by rename, so a link planted at the backup path is replaced, never followed.
            AtomicFile::write(backup, expected.bytes.value_or(std::string()), mode);
        }
        AtomicFile::write(target, text, mode);
    } catch (const ClaudeHookError&) {
        throw;
    } catch (const std::exception& error) {
        throw ClaudeHookError::writeFailed(error.what());
    }
    return true;
}

bool ClaudeHookInstaller::isUnchanged(const Snapshot& current, const ClaudeHookChange& change) {
    return current.bytes && *current.bytes == change.proposedText;
}

ClaudeHookStatus ClaudeHookInstaller::finished(bool installing, bool wrote) const {
    if (installing) {
        if (wrote) Log::settings().notice("Installed the Claude Code hook into %{private}s", {settingsURL_});
        return ClaudeHookStatus::makeInstalled(scriptURL_.string());
    }
    if (wrote) Log::settings().notice("Removed the Claude Code hook from %{private}s", {settingsURL_});
    return ClaudeHookStatus::makeNotInstalled();
}

// A plan that changes nothing writes nothing: neither the file nor its backup is touched.
ClaudeHookStatus ClaudeHookInstaller::writeFollowingFile(bool installing) const {
    for (int attempt = 0; attempt < maximumWriteAttempts; ++attempt) {
        const Snapshot current = snapshot();
        if (!installing && !current.bytes) return ClaudeHookStatus::makeNotInstalled();
        const ClaudeHookChange change = plan(current, installing);
        if (isUnchanged(current, change)) return finished(installing, false);
        if (write(change.proposedText, current)) return finished(installing, true);
    }
    throw ClaudeHookError::writeFailed("the file kept changing while Morrowlake was writing it");
}

ClaudeHookStatus ClaudeHookInstaller::install() const {
    checkLocation();
    return writeFollowingFile(true);
}

ClaudeHookStatus ClaudeHookInstaller::uninstall() const { return writeFollowingFile(false); }

std::variant<ClaudeHookStatus, ClaudeHookChange> ClaudeHookInstaller::writeReviewed(const ClaudeHookChange& reviewed,
                                                                                    bool installing) const {
    if (installing) checkLocation();
    const Snapshot current = snapshot();
    ClaudeHookChange fresh = plan(current, installing);
    if (fresh != reviewed) return fresh;
    if (!installing && !current.bytes) return ClaudeHookStatus::makeNotInstalled();
    if (isUnchanged(current, reviewed)) return finished(installing, false);
    if (!write(reviewed.proposedText, current)) return plan(snapshot(), installing);
    return finished(installing, true);
}

std::variant<ClaudeHookStatus, ClaudeHookChange> ClaudeHookInstaller::install(const ClaudeHookChange& reviewed) const {
    return writeReviewed(reviewed, true);
}

std::variant<ClaudeHookStatus, ClaudeHookChange> ClaudeHookInstaller::uninstall(
    const ClaudeHookChange& reviewed) const {
    return writeReviewed(reviewed, false);
}

}  // namespace morrowlake
