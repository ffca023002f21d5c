#include "Core/Database/DatabaseKeyring.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::folderEntries;
using testing::MemoryDatabaseKeyStore;

class DatabaseKeyringTest : public ::testing::Test {
protected:
    std::filesystem::path url() const { return folder / "morrowlake.sqlite"; }

    // An encrypted database in WAL mode with its -wal and -shm still present.
    std::shared_ptr<Database> makeDatabase(const DatabaseKey& key) {
        auto db = Database::open(url(), key);
        db->write([](Connection& c) { c.execute("INSERT INTO collector_state (key, value) VALUES ('k', 'v')"); });
        return db;
    }

    testing::TemporaryDirectory folder;
    const Instant now = instantFromUnixSeconds(1714566600);  // 2024-05-01 12:30:00 UTC
};

TEST_F(DatabaseKeyringTest, AStoredKeyThatOpensTheFileIsKept) {
    DatabaseKey key = DatabaseKey::random();
    auto open = makeDatabase(key);
    MemoryDatabaseKeyStore store(key);
    auto prepared = DatabaseKeyring::prepare(url(), store, now);
    EXPECT_EQ(prepared.key, key);
    EXPECT_FALSE(prepared.setAside.has_value());
    EXPECT_EQ(store.saves, 0);
    EXPECT_EQ(folderEntries(folder.path()),
              (std::set<std::string>{"morrowlake.sqlite", "morrowlake.sqlite-wal", "morrowlake.sqlite-shm"}));
}

TEST_F(DatabaseKeyringTest, WithoutAFileOrWithAPlaintextOneANewKeyIsMadeAndSaved) {
    for (bool plaintext : {false, true}) {
        SCOPED_TRACE(plaintext ? "plaintext" : "missing");
        if (plaintext) Database::open(url(), std::nullopt);
        MemoryDatabaseKeyStore store;
        auto prepared = DatabaseKeyring::prepare(url(), store, now);
        EXPECT_EQ(store.load(), prepared.key);
        EXPECT_EQ(store.saves, 1);
        EXPECT_FALSE(prepared.setAside.has_value());
        // The plaintext file is still there for the opening to encrypt.
        EXPECT_EQ(std::filesystem::exists(url()), plaintext);
    }
}

TEST_F(DatabaseKeyringTest, AFileNoKeyOpensIsSetAsideWithItsCompanions) {
    const DatabaseKey original = DatabaseKey::random();
    for (bool storedKey : {true, false}) {
        SCOPED_TRACE(storedKey ? "a stored key that does not fit" : "no stored key");
        testing::TemporaryDirectory place;
        const auto file = place / "morrowlake.sqlite";
        auto db = Database::open(file, original);
        db->write([](Connection& c) { c.execute("INSERT INTO collector_state (key, value) VALUES ('k', 'v')"); });
        const std::string bytes = testing::readFile(file);

        const DatabaseKey other = DatabaseKey::random();
        MemoryDatabaseKeyStore store = storedKey ? MemoryDatabaseKeyStore(other) : MemoryDatabaseKeyStore();
        auto prepared = DatabaseKeyring::prepare(file, store, now);
        if (storedKey) {
            EXPECT_EQ(prepared.key, other);
        }
        EXPECT_NE(prepared.key, original);
        EXPECT_EQ(store.load(), prepared.key);

        ASSERT_TRUE(prepared.setAside.has_value());
        EXPECT_FALSE(prepared.setAsideAsDamaged) << "a key problem, not damage";
        EXPECT_EQ(*prepared.setAside, place / "morrowlake-set-aside-20240501-123000.sqlite");
        EXPECT_EQ(folderEntries(place.path()),
                  (std::set<std::string>{"morrowlake-set-aside-20240501-123000.sqlite",
                                         "morrowlake-set-aside-20240501-123000.sqlite-wal",
                                         "morrowlake-set-aside-20240501-123000.sqlite-shm"}));
        EXPECT_EQ(testing::readFile(*prepared.setAside), bytes);
        db.reset();
        // The kept file still opens with its own key, with its -wal replayed.
        auto kept = Database::openReadOnly(*prepared.setAside, original);
        EXPECT_EQ(kept->read([](Connection& c) { return c.value<std::string>("SELECT value FROM collector_state"); }),
                  "v");
    }
}

TEST_F(DatabaseKeyringTest, ADamagedFirstPageIsSetAsideUnderANoticeThatSaysSoAndNamesWhere) {
    DatabaseKey key = DatabaseKey::random();
    makeDatabase(key).reset();
    {
        // One byte of page 1 past its salt: the engine cannot tell it from a wrong key.
        std::fstream file(url(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(2000);
        const char byte = static_cast<char>(file.get());
        file.seekp(2000);
        file.put(static_cast<char>(~byte));
    }
    const std::string bytes = testing::readFile(url());

    testing::ScopedLogRecording log;
    MemoryDatabaseKeyStore store(key);
    auto prepared = DatabaseKeyring::prepare(url(), store, now);
    EXPECT_EQ(prepared.key, key);
    ASSERT_TRUE(prepared.setAside.has_value());
    // The key is there and fits the other pages: damage, not a missing key.
    EXPECT_TRUE(prepared.setAsideAsDamaged);
    EXPECT_EQ(testing::readFile(*prepared.setAside), bytes);

    std::vector<std::string> notices;
    for (const auto& message : log.sink->messages(LogLevel::notice)) {
        if (message.find("Set aside") != std::string::npos) notices.push_back(message);
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front(),
              "Set aside a database the stored key does not open (its first page is damaged, or the key is not the "
              "one it was made with); it is kept beside it as morrowlake-set-aside-20240501-123000.sqlite");
}

TEST_F(DatabaseKeyringTest, ASecondSetAsideInTheSameSecondGetsItsOwnName) {
    testing::writeFile(folder / "morrowlake-set-aside-20240501-123000.sqlite", "earlier");
    EXPECT_EQ(DatabaseKeyring::setAsideURL(url(), now), folder / "morrowlake-set-aside-20240501-123000-2.sqlite");
}

TEST_F(DatabaseKeyringTest, AnEngineFaultOtherThanNotADatabaseMovesNothing) {
    DatabaseKey key = DatabaseKey::random();
    makeDatabase(key).reset();
    // The write-ahead log cannot be opened: a passing fault, not a foreign file.
    std::filesystem::remove(url().string() + "-wal");
    std::filesystem::remove(url().string() + "-shm");
    std::filesystem::create_directory(url().string() + "-wal");
    const auto entries = folderEntries(folder.path());

    MemoryDatabaseKeyStore store(key);
    try {
        DatabaseKeyring::prepare(url(), store, now);
        ADD_FAILURE() << "the fault was not reported";
    } catch (const DatabaseError& error) {
        EXPECT_FALSE(error.isNotADatabase()) << error.what();
    }
    EXPECT_EQ(folderEntries(folder.path()), entries);
    EXPECT_EQ(store.load(), key);
}

}  // namespace
}  // namespace morrowlake
