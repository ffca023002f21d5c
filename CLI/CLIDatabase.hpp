#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Database/Database.hpp"
#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Encryption/DatabaseKeyStoring.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// The tool's choice of database and key by purpose. Only external access may read the live
// data folder, with the key from the login keyring and never a prompt; every other purpose is
// refused there before any key store is touched. A throwaway data folder keeps its key in
// "database.key" beside the database, or holds a plaintext database without one.
class CLIDatabase {
public:
    enum class Purpose { externalAccess, debugRead, writing };

    class Failure : public MorrowlakeError {
    public:
        enum class Kind { liveContainer, notYetEncrypted, noKey, keyDoesNotOpen };

        static Failure liveContainer(std::string command);
        static Failure notYetEncrypted(std::filesystem::path databaseURL);
        static Failure noKey(std::filesystem::path databaseURL);
        // The engine found no database under the key: a wrong key, or a damaged file.
        static Failure keyDoesNotOpen(std::filesystem::path databaseURL);

        Kind kind() const { return kind_; }
        const std::string& command() const { return command_; }        // liveContainer
        const std::filesystem::path& path() const { return path_; }    // notYetEncrypted, noKey

    private:
        Failure(Kind kind, std::string sentence, std::string command, std::filesystem::path path);

        Kind kind_;
        std::string command_;
        std::filesystem::path path_;
    };

    // Makes the live folder's key store; called only for external access on the live database,
    // after prompts were turned off for the process.
    using LiveKeyStore = std::function<std::unique_ptr<DatabaseKeyStoring>()>;

    // The process environment, the login keyring without prompts and the system clock.
    CLIDatabase();
    CLIDatabase(Environment environment, LiveKeyStore liveKeyStore, std::shared_ptr<const Clock> clock);

    // "morrowlake.sqlite" in the data folder of AppPaths::live.
    std::filesystem::path defaultDatabaseURL() const;
    // Whether the database lies in the live data folder: its folder, the folder its links lead
    // to, or a file that is the live database under another name.
    bool isLive(const std::filesystem::path& databaseURL) const;

    // The key to open the file with, or none (a plaintext file opened without encryption).
    // Throws Failure, and the key stores' errors unchanged.
    std::optional<DatabaseKey> key(const std::filesystem::path& databaseURL, Purpose purpose,
                                   const std::string& command) const;
    // The full opening (schema created or migrated), with the key of purpose `writing`.
    std::shared_ptr<Database> openForWriting(const std::filesystem::path& databaseURL, const std::string& command) const;
    // Database::openReadOnly; a key that opens no database is Failure::keyDoesNotOpen.
    static std::shared_ptr<Database> openReadOnly(const std::filesystem::path& databaseURL,
                                                  const std::optional<DatabaseKey>& key);

    const Environment& environment() const { return environment_; }

private:
    Environment environment_;
    LiveKeyStore liveKeyStore_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace morrowlake
