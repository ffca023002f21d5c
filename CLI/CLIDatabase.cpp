#include "CLI/CLIDatabase.hpp"

#include <sys/stat.h>

#include <utility>

#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Core/Database/DatabaseKeyring.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/ResolvedPath.hpp"

namespace morrowlake {

namespace {

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

CLIDatabase::Failure::Failure(Kind kind, std::string sentence, std::string command, std::filesystem::path path)
    : MorrowlakeError(std::move(sentence)), kind_(kind), command_(std::move(command)), path_(std::move(path)) {}

CLIDatabase::Failure CLIDatabase::Failure::liveContainer(std::string command) {
    std::string sentence =
        command +
        " does not read the live database. Morrowlake's history is encrypted with a key in your login keyring, and "
        "morrowlake-cli serves it only through external access, as Settings › Access allows: turn access on and use "
        "`morrowlake-cli access query <tool>`. For development, point " +
        command + " at a throwaway container (MORROWLAKE_HOME or --db).";
    return Failure(Kind::liveContainer, std::move(sentence), std::move(command), {});
}

CLIDatabase::Failure CLIDatabase::Failure::notYetEncrypted(std::filesystem::path databaseURL) {
    std::string sentence =
        databaseURL.string() + " has not been encrypted yet. Open Morrowlake once; it encrypts the database on launch.";
    return Failure(Kind::notYetEncrypted, std::move(sentence), {}, std::move(databaseURL));
}

CLIDatabase::Failure CLIDatabase::Failure::noKey(std::filesystem::path databaseURL) {
    static const std::string opensWhereMade =
        ". A database opens only where it was made: the live one with the key in your login keyring, a throwaway one with the ";
    std::string sentence = "No key for " + databaseURL.string() + opensWhereMade + ContainerKeyFile::fileName +
                           " file beside it.";
    return Failure(Kind::noKey, std::move(sentence), {}, std::move(databaseURL));
}

CLIDatabase::Failure CLIDatabase::Failure::keyDoesNotOpen(std::filesystem::path databaseURL) {
    std::string sentence = "The stored key does not open " + databaseURL.string() +
                           ": it is not the key this database was made with, or the file is damaged.";
    return Failure(Kind::keyDoesNotOpen, std::move(sentence), {}, std::move(databaseURL));
}

namespace {

// The engine's "file is not a database" in the tool's words; any other failure unchanged.
template <class Open>
std::shared_ptr<Database> opening(const std::filesystem::path& databaseURL, Open open) {
    try {
        return open();
    } catch (const DatabaseError& error) {
        if (error.isNotADatabase()) throw CLIDatabase::Failure::keyDoesNotOpen(databaseURL);
        throw;
    }
}

}  // namespace

CLIDatabase::CLIDatabase()
    : CLIDatabase(
          processEnvironment(),
          []() -> std::unique_ptr<DatabaseKeyStoring> {
              // No read of the keyring may ever show a prompt.
              KeychainDatabaseKeyStore::disallowPrompts();
              // The application keeps the key in the folder's file where the desktop has no keyring.
              AppPaths live = AppPaths::live();
              if (ContainerKeyFile::exists(live.container()))
                  return std::make_unique<ContainerKeyFile>(ContainerKeyFile::chosen(live.container()));
              return std::make_unique<KeychainDatabaseKeyStore>();
          },
          SystemClock::shared()) {}

CLIDatabase::CLIDatabase(Environment environment, LiveKeyStore liveKeyStore, std::shared_ptr<const Clock> clock)
    : environment_(std::move(environment)), liveKeyStore_(std::move(liveKeyStore)), clock_(std::move(clock)) {}

std::filesystem::path CLIDatabase::defaultDatabaseURL() const { return AppPaths::live(environment_).databaseURL(); }

bool CLIDatabase::isLive(const std::filesystem::path& databaseURL) const {
    if (AppPaths::isInsideRealContainer(databaseURL.parent_path(), environment_)) return true;
    // A link to the live database from elsewhere is the live database.
    std::filesystem::path resolved = ResolvedPath::resolvingExistingPrefix(databaseURL);
    if (AppPaths::isInsideRealContainer(resolved.parent_path(), environment_)) return true;
    // So is a hard link to it.
    std::vector<std::filesystem::path> liveFiles{AppPaths(AppPaths::defaultContainer(environment_)).databaseURL()};
    std::string accountHome = passwordDatabaseHome();
    if (!accountHome.empty()) {
        liveFiles.push_back(std::filesystem::path(accountHome) / ".local" / "share" / "Morrowlake" / "morrowlake.sqlite");
    }
    for (const auto& live : liveFiles) {
        if (sameFile(databaseURL, live)) return true;
    }
    return false;
}

std::optional<DatabaseKey> CLIDatabase::key(const std::filesystem::path& databaseURL, Purpose purpose,
                                            const std::string& command) const {
    const std::filesystem::path folder = databaseURL.parent_path();
    const DatabaseFileState::Value state = DatabaseFileState::of(databaseURL);

    if (isLive(databaseURL)) {
        if (purpose != Purpose::externalAccess) throw Failure::liveContainer(command);
        if (state == DatabaseFileState::plaintext) throw Failure::notYetEncrypted(databaseURL);
        std::unique_ptr<DatabaseKeyStoring> store = liveKeyStore_();
        std::optional<DatabaseKey> key = store->load();
        if (!key) throw Failure::noKey(databaseURL);
        return key;
    }

    ContainerKeyFile keyFile(folder);
    if (purpose == Purpose::writing) {
        // An encrypted file is never set aside here: the key file's key opens it or the opening
        // fails, so that a writing command cannot report success on a fresh empty database.
        if (state == DatabaseFileState::encrypted) {
            std::optional<DatabaseKey> key = keyFile.load();
            if (!key) throw Failure::noKey(databaseURL);
            return key;
        }
        return DatabaseKeyring::prepare(databaseURL, keyFile, clock_->now()).key;
    }
    if (state == DatabaseFileState::plaintext) return std::nullopt;
    std::optional<DatabaseKey> key = keyFile.load();
    if (!key) throw Failure::noKey(databaseURL);
    return key;
}

std::shared_ptr<Database> CLIDatabase::openForWriting(const std::filesystem::path& databaseURL,
                                                      const std::string& command) const {
    std::optional<DatabaseKey> key = CLIDatabase::key(databaseURL, Purpose::writing, command);
    if (!key) throw Failure::noKey(databaseURL);
    return opening(databaseURL, [&] { return Database::open(databaseURL, key); });
}

std::shared_ptr<Database> CLIDatabase::openReadOnly(const std::filesystem::path& databaseURL,
                                                    const std::optional<DatabaseKey>& key) {
    return opening(databaseURL, [&] { return Database::openReadOnly(databaseURL, key); });
}

}  // namespace morrowlake
