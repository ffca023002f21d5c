#include "Core/Maintenance/EraseEverything.hpp"

#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"
#include "Core/Encryption/SessionLockState.hpp"
#include "Core/Foundation/Log.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace morrowlake {

namespace fs = std::filesystem;

namespace {

// Why a removal did not happen, as the user reads it.
struct Refusal {
    std::string reason;
};

std::string errnoText(int error) { return std::strerror(error); }

// Present unless the path is plainly gone: permission, I/O or stale-handle errors count as present.
std::optional<struct stat> status(const fs::path& path, int& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        error = 0;
        return info;
    }
    error = errno;
    return std::nullopt;
}

bool isGone(int error) { return error == ENOENT || error == ENOTDIR; }

// Empties the folder open at `fd`: links and files unlinked, sub-folders on the same device
// emptied and removed. An entry on another device stays; its parent then fails as not empty.
std::optional<Refusal> emptyFolder(int fd, dev_t device) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int error = errno;
        ::close(fd);
        return Refusal{errnoText(error)};
    }
    std::optional<Refusal> first;
    while (auto* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!first && !isGone(errno)) first = Refusal{errnoText(errno)};
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (info.st_dev != device) continue;  // a mount point: another file system
            int child = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                if (!first) first = Refusal{errnoText(errno)};
                continue;
            }
            if (auto refusal = emptyFolder(child, device); refusal && !first) first = refusal;
            if (::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0 && !first) first = Refusal{errnoText(errno)};
        } else if (::unlinkat(::dirfd(dir), name.c_str(), 0) != 0 && !first) {
            first = Refusal{errnoText(errno)};
        }
    }
    ::closedir(dir);
    return first;
}

// Removes one path without following a link. `recursive` empties a folder first; otherwise a
// folder goes only when empty.
std::optional<Refusal> removePath(const fs::path& path, const struct stat& info, bool recursive, dev_t device) {
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0) return Refusal{errnoText(errno)};
        return std::nullopt;
    }
    if (info.st_dev != device) return Refusal{"It is on another file system."};
    std::optional<Refusal> inside;
    if (recursive) {
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return Refusal{errnoText(errno)};
        inside = emptyFolder(fd, device);
    }
    if (::rmdir(path.c_str()) != 0) return inside ? *inside : Refusal{errnoText(errno)};
    return std::nullopt;
}

// Best effort: a named file or lock folder of ours inside a folder that is not removed whole.
void removeIfPresent(const fs::path& path, dev_t device) {
    int error = 0;
    if (auto info = status(path, error)) (void)removePath(path, *info, true, device);
}

bool isLegacy(const fs::path& path, const fs::path& container) {
    return path == container / "audio" || path == container / "memo-temp" || path == container / "models" ||
           path == container / "models" / "speech";
}

bool isEmptyFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_empty(path, error) && !error;
}

void removeHook(const ClaudeHookInstaller& installer, EraseEverything::Result& result) {
    auto state = installer.status();
    if (state.isInstalled()) {
        try {
            installer.uninstall();
            result.claudeHook = "Removed the Claude Code hook.";
        } catch (...) {
            result.claudeHook = "Could not remove the Claude Code hook: " + describe(std::current_exception());
            return;
        }
    } else if (state.value == ClaudeHookStatus::settingsUnreadable) {
        result.claudeHook = "The Claude Code hook was left alone: " + state.reason;
        return;
    }
    std::error_code ignored;
    fs::remove(installer.backupURL(), ignored);
}

}  // namespace

std::vector<EraseEverything::Item> EraseEverything::items(const AppPaths& paths) {
    const auto& c = paths.container();
    auto database = paths.databaseURL();
    return {
        {"The database", database},
        {"Its write-ahead log", database.string() + "-wal"},
        {"Its shared-memory file", database.string() + "-shm"},
        {"The pre-migration backup", paths.preMigrationBackupURL()},
        {"The Claude Code inbox", paths.claudeInboxURL()},
        {"The inbox directory", paths.inboxDirectory()},
        {"Legacy audio", c / "audio"},
        {"Legacy temporary audio", c / "memo-temp"},
        {"Legacy speech models", c / "models" / "speech"},
        {"Legacy language models", c / "models"},
        {"Your settings", paths.settingsURL()},
        {"Your trackers", paths.trackersURL()},
        {"Legacy saved filters", c / "investigations.json"},
        {"The container itself", c},
    };
}

std::vector<EraseEverything::Item> EraseEverything::existingItems(const AppPaths& paths) {
    std::vector<Item> present;
    bool isDefault = paths.isDefaultContainer();
    for (auto& item : items(paths)) {
        int error = 0;
        if (!status(item.path, error) && isGone(error)) continue;
        // Outside the default folder legacy folders are left alone, so they are not offered.
        if (!isDefault && isLegacy(item.path, paths.container())) continue;
        present.push_back(std::move(item));
    }
    return present;
}

EraseEverything::Result EraseEverything::run(const AppPaths& paths, bool removesClaudeHook,
                                             const ClaudeHookInstaller* hookInstaller, bool removesAccessToken,
                                             KeychainStoring& keychain, DatabaseKeyStoring* databaseKey) {
    Result result;
    const auto& container = paths.container();
    const bool isDefault = paths.isDefaultContainer();
    int containerError = 0;
    auto containerInfo = status(container, containerError);
    // The data folder's own device bounds every removal; a link as data folder is not entered.
    const dev_t device = containerInfo ? containerInfo->st_dev : 0;

    for (const auto& item : items(paths)) {
        int error = 0;
        auto info = status(item.path, error);
        if (!info && isGone(error)) continue;
        auto name = item.path.filename().string();
        if (!info) {
            result.failures.push_back(name + ": " + errnoText(error));
            continue;
        }
        // Outside the default folder legacy names are not provably ours (a home's "models").
        if (!isDefault && isLegacy(item.path, container)) continue;
        std::optional<Refusal> refusal;
        if (isDefault || S_ISLNK(info->st_mode) || !S_ISDIR(info->st_mode)) {
            refusal = removePath(item.path, *info, isDefault, device);
        } else if (item.path == paths.inboxDirectory()) {
            removeIfPresent(fs::path(paths.claudeInboxURL().string() + ".pending"), device);
            removeIfPresent(fs::path(paths.claudeInboxURL().string() + ".lock"), device);
            if (!isEmptyFolder(item.path)) {  // holds the user's own files
                result.kept.push_back(name);
                continue;
            }
            refusal = removePath(item.path, *info, false, device);
        } else if (item.path == container) {
            removeIfPresent(paths.instanceLockURL(), device);
            removeIfPresent(container / ContainerKeyFile::fileName, device);
            std::error_code ignored;
            for (fs::directory_iterator it(container, ignored), end; !ignored && it != end; it.increment(ignored)) {
                auto entry = it->path().filename().string();
                if (entry.rfind("morrowlake-set-aside-", 0) == 0) removeIfPresent(it->path(), device);
            }
            if (!isEmptyFolder(item.path)) {
                result.kept.push_back(name);
                continue;
            }
            refusal = removePath(item.path, *info, false, device);
        } else {
            refusal = removePath(item.path, *info, false, device);
        }
        if (refusal)
            result.failures.push_back(name + ": " + refusal->reason);
        else
            result.removed.push_back(item.path.string());
    }

    if (removesClaudeHook) {
        if (hookInstaller) {
            removeHook(*hookInstaller, result);
        } else {
            ClaudeHookInstaller installer(AppPaths::claudeSettingsURL(), ClaudeHookInstaller::bundledScriptURL(), true);
            removeHook(installer, result);
        }
    }

    if (removesAccessToken) {
        try {
            if (keychain.remove(accessTokenAccount)) result.accessToken = "Removed the local API token.";
        } catch (...) {
            result.accessToken = "Could not remove the local API token: " + describe(std::current_exception());
        }
    }

    try {
        if (databaseKey) {
            databaseKey->deleteKey();
        } else if (AppPaths::isInsideRealContainer(container)) {
            // The key is in the keyring, or in the file where the desktop had none.
            bool keptInFile = ContainerKeyFile::exists(container);
            ContainerKeyFile::chosen(container).deleteKey();
            try {
                KeychainDatabaseKeyStore store({}, SessionLockState::isScreenLocked);
                store.deleteKey();
            } catch (const DatabaseKeyError& error) {
                if (!keptInFile || error.kind() != DatabaseKeyError::Kind::noSecretService) throw;
            }
        } else {
            ContainerKeyFile(container).deleteKey();
        }
    } catch (...) {
        result.databaseKey = "Could not remove the database key: " + describe(std::current_exception());
    }

    Log::app().notice("Erase everything: %{private}s", {result.summary()});
    return result;
}

std::string EraseEverything::Result::summary() const {
    std::string text;
    if (!failures.empty()) {
        text = "Erased " + std::to_string(removed.size()) + " item(s); " + std::to_string(failures.size()) +
               " could not be removed (";
        for (size_t i = 0; i < failures.size(); ++i) text += (i ? "; " : "") + failures[i];
        text += ").";
    } else if (!removed.empty()) {
        text = "Erased " + std::to_string(removed.size()) + " item(s).";
    } else {
        text = "There was nothing to erase.";
    }
    if (!kept.empty()) {
        text += " Kept ";
        for (size_t i = 0; i < kept.size(); ++i) text += (i ? ", " : "") + kept[i];
        text += kept.size() == 1 ? ": it holds files that are not Morrowlake's." : ": they hold files that are not Morrowlake's.";
    }
    for (const auto* message : {&claudeHook, &accessToken, &databaseKey})
        if (*message) text += " " + **message;
    return text;
}

}  // namespace morrowlake
