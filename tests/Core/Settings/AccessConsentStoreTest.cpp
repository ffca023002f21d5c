#include "Core/Settings/AccessConsentStore.hpp"

#include <gtest/gtest.h>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Database/DatabasePool.hpp"
#include "Core/Settings/SettingsDecodingError.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::TemporaryDirectory;

class AccessConsentStoreTest : public ::testing::Test {
protected:
    // A plaintext database with every migration, or without the consent table.
    std::shared_ptr<DatabasePool> open(bool withConsentTable = true) {
        auto pool = DatabasePool::single(folder.path() / "test.sqlite", std::nullopt);
        pool->write([&](Connection& db) {
            for (const DatabaseMigration& migration : DatabaseMigrations::all()) {
                if (!withConsentTable && std::string(migration.identifier) == "v9_access_consent") continue;
                DatabaseMigrations::apply(db, migration);
            }
        });
        return pool;
    }

    static std::optional<Row> storedRow(DatabasePool& pool) {
        return pool.read(
            [](Connection& db) { return db.row("SELECT id, settings_json, updated_at FROM access_consent"); });
    }

    static ExternalAccessSettings sample() {
        ExternalAccessSettings settings;
        settings.enabled = true;
        settings.stats = false;
        settings.httpEnabled = true;
        settings.httpPort = 50000;
        return settings;
    }

    TemporaryDirectory folder;
    const Instant first = instantFromUnixSeconds(1714558200.7);
    const Instant later = instantFromUnixSeconds(1714560000);
};

TEST_F(AccessConsentStoreTest, ResolveWithoutAStoredRowStoresTheSettingsValue) {
    auto pool = open();
    AccessConsentStore store(pool);
    EXPECT_EQ(store.resolve(sample(), first), sample());

    std::optional<Row> row = storedRow(*pool);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get<int64_t>("id"), 1);
    EXPECT_EQ(row->get<int64_t>("updated_at"), 1714558200);
    EXPECT_EQ(row->get<std::string>("settings_json"),
              R"({"digests":true,"enabled":true,"httpEnabled":true,"httpPort":50000,"places":true,"rawEvents":true,"stats":false})");
}

TEST_F(AccessConsentStoreTest, ResolveWithAStoredRowAnswersItUnchanged) {
    auto pool = open();
    AccessConsentStore store(pool);
    store.save(sample(), first);

    ExternalAccessSettings fromFile;  // the defaults: access off
    EXPECT_EQ(store.resolve(fromFile, later), sample());
    EXPECT_EQ(storedRow(*pool)->get<int64_t>("updated_at"), 1714558200);  // not rewritten
}

TEST_F(AccessConsentStoreTest, SaveReplacesRowOne) {
    auto pool = open();
    AccessConsentStore store(pool);
    store.save(sample(), first);
    store.save(ExternalAccessSettings::allOff(), later);

    EXPECT_EQ(pool->read([](Connection& db) { return db.value<int64_t>("SELECT COUNT(*) FROM access_consent"); }), 1);
    EXPECT_EQ(storedRow(*pool)->get<int64_t>("updated_at"), 1714560000);
    EXPECT_EQ(pool->read([](Connection& db) { return AccessConsentStore::load(db); }),
              ExternalAccessSettings::allOff());
}

TEST_F(AccessConsentStoreTest, LoadGivesNothingWithoutTheTable) {
    auto withoutTable = open(false);
    EXPECT_EQ(withoutTable->read([](Connection& db) { return AccessConsentStore::load(db); }), std::nullopt);
}

TEST_F(AccessConsentStoreTest, LoadOfMissingRowAndOfUndecodableRows) {
    auto pool = open();
    EXPECT_EQ(pool->read([](Connection& db) { return AccessConsentStore::load(db); }), std::nullopt);

    // A partial record takes the defaults for what it lacks.
    pool->write([](Connection& db) {
        db.execute("INSERT INTO access_consent (id, settings_json, updated_at) VALUES (1, ?, 0)", {R"({"enabled":true})"});
    });
    ExternalAccessSettings partial;
    partial.enabled = true;
    EXPECT_EQ(pool->read([](Connection& db) { return AccessConsentStore::load(db); }), partial);

    for (const char* bad : {"not json", R"({"enabled":"yes"})"}) {
        pool->write([&](Connection& db) { db.execute("UPDATE access_consent SET settings_json = ? WHERE id = 1", {bad}); });
        EXPECT_THROW(pool->read([](Connection& db) { return AccessConsentStore::load(db); }), SettingsDecodingError)
            << bad;
    }
}

TEST_F(AccessConsentStoreTest, ResolveOverAnUndecodableRowTurnsAccessOff) {
    auto pool = open();
    pool->write([](Connection& db) {
        db.execute("INSERT INTO access_consent (id, settings_json, updated_at) VALUES (1, 'garbage', 0)");
    });
    AccessConsentStore store(pool);
    EXPECT_EQ(store.resolve(sample(), later), ExternalAccessSettings::allOff());
    EXPECT_EQ(pool->read([](Connection& db) { return AccessConsentStore::load(db); }),
              ExternalAccessSettings::allOff());
}

TEST_F(AccessConsentStoreTest, ResolveWithoutTheTableThrowsTheDatabaseError) {
    auto pool = open(false);
    AccessConsentStore store(pool);
    EXPECT_THROW(store.resolve(sample(), first), DatabaseError);
}

}  // namespace
}  // namespace morrowlake
