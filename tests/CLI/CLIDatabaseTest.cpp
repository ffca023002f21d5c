#include "CLI/CLIDatabase.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::MemoryDatabaseKeyStore;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

using Purpose = CLIDatabase::Purpose;
using DatabaseKind = CLIDatabase::Failure::Kind;

// Every file below a folder with its bytes: what a refused or failed command must leave alone.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    }
    return files;
}

void makeDatabase(const fs::path& file, const std::optional<DatabaseKey>& key) {
    fs::create_directories(file.parent_path());
    auto connection = Connection::open(file, key, Connection::Access::readWrite);
    connection->execute("CREATE TABLE notes(body TEXT)");
    connection->execute("INSERT INTO notes VALUES ('kept')");
}

class CLIDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        live = home / ".local" / "share" / "Morrowlake";
        throwaway = root / "throwaway";
        fs::create_directories(live);
        fs::create_directories(throwaway);
    }

    CLIDatabase database(Environment extra = {}) {
        Environment environment{{"HOME", home.string()}};
        for (auto& [name, value] : extra) environment[name] = value;
        return CLIDatabase(
            environment,
            [this] {
                ++keychainReads;
                return std::make_unique<MemoryDatabaseKeyStore>(keychainKey);
            },
            std::make_shared<FixedClock>(instantFromUnixSeconds(1767225600)));
    }

    TemporaryDirectory dir;
    fs::path root, home, live, throwaway;
    DatabaseKey key = DatabaseKey::random();
    DatabaseKey otherKey = DatabaseKey::random();
    std::optional<DatabaseKey> keychainKey;
    int keychainReads = 0;
};

TEST_F(CLIDatabaseTest, KeyByFileStateKeyFilePurposeAndFolder) {
    enum class State { missing, plaintext, encrypted };
    enum class KeyFile { none, matching, other, unreadable };
    enum class Outcome { noKey, theKey, theOtherKey, newKeySaved, keychainKey, live, notYetEncrypted, noKeyFailure,
                         keyFileError };
    struct Case {
        const char* name;
        bool inLive;
        State state;
        KeyFile keyFile;
        Purpose purpose;
        Outcome outcome;
        bool keychainHasKey = false;
    };
    const Case cases[] = {
        {"plaintext reads without a key", false, State::plaintext, KeyFile::none, Purpose::debugRead, Outcome::noKey},
        {"plaintext for access without a key", false, State::plaintext, KeyFile::none, Purpose::externalAccess,
         Outcome::noKey},
        {"plaintext ignores a key file for reading", false, State::plaintext, KeyFile::matching, Purpose::debugRead,
         Outcome::noKey},
        {"plaintext gets a new key file for writing", false, State::plaintext, KeyFile::none, Purpose::writing,
         Outcome::newKeySaved},
        {"plaintext takes the key file's key for writing", false, State::plaintext, KeyFile::matching,
         Purpose::writing, Outcome::theKey},
        {"a new database gets a new key file", false, State::missing, KeyFile::none, Purpose::writing,
         Outcome::newKeySaved},
        {"no file and no key file to read", false, State::missing, KeyFile::none, Purpose::debugRead,
         Outcome::noKeyFailure},
        {"encrypted with its key file", false, State::encrypted, KeyFile::matching, Purpose::debugRead,
         Outcome::theKey},
        {"encrypted with its key file, writing", false, State::encrypted, KeyFile::matching, Purpose::writing,
         Outcome::theKey},
        {"encrypted without a key file", false, State::encrypted, KeyFile::none, Purpose::debugRead,
         Outcome::noKeyFailure},
        {"encrypted without a key file is not set aside", false, State::encrypted, KeyFile::none, Purpose::writing,
         Outcome::noKeyFailure},
        {"encrypted with another key is not set aside", false, State::encrypted, KeyFile::other, Purpose::writing,
         Outcome::theOtherKey},
        {"an unreadable key file", false, State::encrypted, KeyFile::unreadable, Purpose::debugRead,
         Outcome::keyFileError},
        {"an unreadable key file, writing", false, State::plaintext, KeyFile::unreadable, Purpose::writing,
         Outcome::keyFileError},
        {"live refuses debugging", true, State::encrypted, KeyFile::none, Purpose::debugRead, Outcome::live},
        {"live refuses writing", true, State::encrypted, KeyFile::none, Purpose::writing, Outcome::live},
        {"live refuses writing a new database", true, State::missing, KeyFile::none, Purpose::writing, Outcome::live},
        {"live refuses plaintext debugging", true, State::plaintext, KeyFile::none, Purpose::debugRead, Outcome::live},
        {"live plaintext is not yet encrypted", true, State::plaintext, KeyFile::none, Purpose::externalAccess,
         Outcome::notYetEncrypted},
        {"live access takes the keychain's key", true, State::encrypted, KeyFile::none, Purpose::externalAccess,
         Outcome::keychainKey, true},
        {"live access without a keychain item", true, State::encrypted, KeyFile::none, Purpose::externalAccess,
         Outcome::noKeyFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = (c.inLive ? live : throwaway) / c.name;
        const fs::path file = folder / "morrowlake.sqlite";
        fs::create_directories(folder);
        if (c.state == State::plaintext) makeDatabase(file, std::nullopt);
        if (c.state == State::encrypted) makeDatabase(file, key);
        if (c.keyFile == KeyFile::matching) writeFile(folder / "database.key", key.hex());
        if (c.keyFile == KeyFile::other) writeFile(folder / "database.key", otherKey.hex());
        if (c.keyFile == KeyFile::unreadable) writeFile(folder / "database.key", "not a key");
        keychainKey = c.keychainHasKey ? std::optional<DatabaseKey>(key) : std::nullopt;
        keychainReads = 0;
        const auto before = snapshot(folder);

        std::optional<DatabaseKey> result;
        std::optional<DatabaseKind> failure;
        bool keyFileError = false;
        try {
            result = database().key(file, c.purpose, "morrowlake-cli debug events");
        } catch (const CLIDatabase::Failure& error) {
            failure = error.kind();
        } catch (const DatabaseKeyError& error) {
            keyFileError = error.kind() == DatabaseKeyError::Kind::unreadableKeyFile;
        }

        auto after = snapshot(folder);
        switch (c.outcome) {
            case Outcome::noKey: EXPECT_FALSE(result.has_value()); break;
            case Outcome::theKey: EXPECT_EQ(result, key); break;
            case Outcome::theOtherKey: EXPECT_EQ(result, otherKey); break;
            case Outcome::keychainKey: EXPECT_EQ(result, key); break;
            case Outcome::newKeySaved:
                ASSERT_TRUE(result.has_value());
                EXPECT_NE(*result, key);
                EXPECT_EQ(after["database.key"], result->hex());
                EXPECT_EQ(testing::fileMode(folder / "database.key"), 0600u);
                after.erase("database.key");
                break;
            case Outcome::live: EXPECT_EQ(failure, DatabaseKind::liveContainer); break;
            case Outcome::notYetEncrypted: EXPECT_EQ(failure, DatabaseKind::notYetEncrypted); break;
            case Outcome::noKeyFailure: EXPECT_EQ(failure, DatabaseKind::noKey); break;
            case Outcome::keyFileError: EXPECT_TRUE(keyFileError); break;
        }
        // Choosing a key never changes the database, nor moves it aside.
        EXPECT_EQ(after, before);
        const bool readsKeychain = c.inLive && c.purpose == Purpose::externalAccess && c.state != State::plaintext;
        EXPECT_EQ(keychainReads, readsKeychain ? 1 : 0);
    }
}

TEST_F(CLIDatabaseTest, FailureTexts) {
    EXPECT_STREQ(CLIDatabase::Failure::liveContainer("morrowlake-cli debug events").what(),
                 "morrowlake-cli debug events does not read the live database. Morrowlake's history is encrypted "
                 "with a key in your login keyring, and morrowlake-cli serves it only through external access, as "
                 "Settings › Access allows: turn access on and use `morrowlake-cli access query <tool>`. For "
                 "development, point morrowlake-cli debug events at a throwaway container (MORROWLAKE_HOME or --db).");
    EXPECT_STREQ(CLIDatabase::Failure::notYetEncrypted("/d/morrowlake.sqlite").what(),
                 "/d/morrowlake.sqlite has not been encrypted yet. Open Morrowlake once; it encrypts the database on "
                 "launch.");
    EXPECT_STREQ(CLIDatabase::Failure::noKey("/d/morrowlake.sqlite").what(),
                 "No key for /d/morrowlake.sqlite. A database opens only where it was made: the live one with the key "
                 "in your login keyring, a throwaway one with the database.key file beside it.");
}

TEST_F(CLIDatabaseTest, LiveMeansTheDefaultFolderHoweverItIsReached) {
    const fs::path liveFile = live / "morrowlake.sqlite";
    makeDatabase(liveFile, key);
    fs::create_directory_symlink(live, throwaway / "link-to-live");
    fs::create_symlink(liveFile, throwaway / "file-link.sqlite");
    fs::create_hard_link(liveFile, throwaway / "hard-link.sqlite");
    fs::create_directories(root / "xdg" / "Morrowlake");

    struct Case {
        const char* name;
        fs::path file;
        bool isLive;
        Environment extra = {};
    };
    const Case cases[] = {
        {"the live database", liveFile, true},
        {"below the live folder", live / "sub" / "x.sqlite", true},
        {"another letter case", home / ".local" / "share" / "MORROWLAKE" / "morrowlake.sqlite", true},
        {"through a folder link", throwaway / "link-to-live" / "morrowlake.sqlite", true},
        {"a link to the live file", throwaway / "file-link.sqlite", true},
        {"a hard link to the live file", throwaway / "hard-link.sqlite", true},
        {"dots back into it", throwaway / ".." / "home" / ".local" / "share" / "Morrowlake" / "morrowlake.sqlite", true},
        {"a sibling folder", home / ".local" / "share" / "Morrowlake2" / "morrowlake.sqlite", false},
        {"dots out of it", live / ".." / "Other" / "morrowlake.sqlite", false},
        {"a throwaway folder", throwaway / "morrowlake.sqlite", false},
        {"the XDG data folder", root / "xdg" / "Morrowlake" / "morrowlake.sqlite", true,
         {{"XDG_DATA_HOME", (root / "xdg").string()}}},
        {"MORROWLAKE_HOME does not make a folder live", throwaway / "morrowlake.sqlite", false,
         {{"MORROWLAKE_HOME", throwaway.string()}}},
    };
    for (const Case& c : cases) EXPECT_EQ(database(c.extra).isLive(c.file), c.isLive) << c.name;
}

TEST_F(CLIDatabaseTest, DefaultDatabaseFollowsMorrowlakeHome) {
    EXPECT_EQ(database().defaultDatabaseURL(), live / "morrowlake.sqlite");
    EXPECT_EQ(database({{"MORROWLAKE_HOME", "~/elsewhere"}}).defaultDatabaseURL(),
              home / "elsewhere" / "morrowlake.sqlite");
    // A data folder override inside the live folder is still live.
    CLIDatabase inside = database({{"MORROWLAKE_HOME", (live / "sub").string()}});
    EXPECT_TRUE(inside.isLive(inside.defaultDatabaseURL()));
}

TEST_F(CLIDatabaseTest, OpenForWritingEncryptsAPlaintextFileAndMigratesIt) {
    const fs::path file = throwaway / "morrowlake.sqlite";
    makeDatabase(file, std::nullopt);
    auto opened = database().openForWriting(file, "debug sql");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(fs::exists(throwaway / "database.key"));
    std::optional<DatabaseKey> saved = DatabaseKey::fromHex(readFile(throwaway / "database.key"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(DatabaseFileState::of(file), DatabaseFileState::encrypted);
    opened->read([](Connection& connection) {
        EXPECT_TRUE(connection.tableExists("events"));
        EXPECT_EQ(connection.value<std::string>("SELECT body FROM notes"), "kept");
    });
    opened.reset();
    // The key file's key opens it again.
    auto again = Database::openReadOnly(file, saved);
    EXPECT_EQ(again->read([](Connection& c) { return c.value<std::string>("SELECT body FROM notes"); }), "kept");
}

TEST_F(CLIDatabaseTest, OpenForWritingNeverSetsAnEncryptedFileAside) {
    const fs::path file = throwaway / "morrowlake.sqlite";
    makeDatabase(file, key);
    const auto before = snapshot(throwaway);
    try {
        database().openForWriting(file, "retention run");
        FAIL() << "opened without a key file";
    } catch (const CLIDatabase::Failure& failure) {
        EXPECT_EQ(failure.kind(), DatabaseKind::noKey);
        EXPECT_EQ(failure.path(), file);
    }
    EXPECT_EQ(snapshot(throwaway), before);

    writeFile(throwaway / "database.key", otherKey.hex());
    const auto withKeyFile = snapshot(throwaway);
    try {
        database().openForWriting(file, "retention run");
        FAIL() << "opened with the wrong key";
    } catch (const CLIDatabase::Failure& failure) {
        EXPECT_EQ(failure.kind(), DatabaseKind::keyDoesNotOpen);
        EXPECT_EQ(failure.path(), file);
        EXPECT_EQ(std::string(failure.what()), "The stored key does not open " + file.string() +
                                                   ": it is not the key this database was made with, or the file is "
                                                   "damaged.");
    }
    EXPECT_EQ(snapshot(throwaway), withKeyFile);
}

}  // namespace
}  // namespace morrowlake
