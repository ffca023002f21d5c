#pragma once

#include "Core/Encryption/DatabaseKeyStoring.hpp"
#include "Core/Encryption/KeychainStoring.hpp"
#include "Core/Foundation/AppPaths.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

class ClaudeHookInstaller;

// Removes everything this program stored for the user, and only that: the data folder may be
// the home folder (MORROWLAKE_HOME), so links are unlinked and never followed, no other file
// system is entered, and whole folders are removed recursively only in the default data folder.
// Never throws: every failure is part of the result.
struct EraseEverything {
    struct Item {
        std::string label;
        std::filesystem::path path;
        bool operator==(const Item&) const = default;
    };

    struct Result {
        std::vector<std::string> removed;
        std::vector<std::string> failures;  // "<last component>: <reason>"
        // Folders left in place on purpose, because they hold files that are not ours: no
        // failure. Their last components.
        std::vector<std::string> kept;
        std::optional<std::string> claudeHook;
        std::optional<std::string> accessToken;
        std::optional<std::string> databaseKey;

        bool succeeded() const { return failures.empty(); }
        // What was erased, every item that could not be removed with its reason, the folders
        // kept, then the hook, token and key messages.
        std::string summary() const;
        bool operator==(const Result&) const = default;
    };

    static constexpr const char* accessTokenAccount = "external-access-token";

    // The data folder's items in removal order: files before the folders holding them, the
    // folder itself last.
    static std::vector<Item> items(const AppPaths& paths);
    // Those present (a link counts, whatever it points at).
    static std::vector<Item> existingItems(const AppPaths& paths);

    // `hookInstaller` none: the user's Claude Code settings with the bundled script. `databaseKey`
    // none: the keyring for the default data folder, else its "database.key".
    static Result run(const AppPaths& paths, bool removesClaudeHook, const ClaudeHookInstaller* hookInstaller,
                      bool removesAccessToken, KeychainStoring& keychain, DatabaseKeyStoring* databaseKey = nullptr);
};

}  // namespace morrowlake
