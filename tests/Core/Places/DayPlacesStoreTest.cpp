#include "Core/Places/DayPlacesStore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/Row.hpp"

namespace morrowlake {
namespace {

using PlaceRowKind = DayPlaces::Place::Kind;

class DayPlacesStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(Instant(std::chrono::milliseconds(1'717'000'000'750)));
    DayPlacesStore store{database, clock};

    static DayPlaces record(const std::string& date, int64_t weight, int64_t schema = 3) {
        DayPlaces places;
        places.schema = schema;
        places.date = date;
        places.changes = DayPlaces::Tree({DayPlaces::Place("proj", {"proj"}, PlaceRowKind::place, weight, 0, 0, 0, "", {}, {}, 0)},
                                         weight, 0, 0);
        places.fingerprint = DayFingerprint{1, 2, 3, 0};
        return places;
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    struct StoredRow {
        int64_t schema;
        std::optional<std::string> text;
        std::optional<int64_t> updatedAt;
    };
    std::vector<StoredRow> rows(const std::string& date) {
        return database->read([&](Connection& db) {
            std::vector<StoredRow> result;
            db.forEach("SELECT schema, places_json, updated_at FROM day_places WHERE date = ?", {date},
                       [&](const Row& row) {
                           result.push_back({row.get<int64_t>(0), row.optional<std::string>(1), row.optional<int64_t>(2)});
                       });
            return result;
        });
    }
};

TEST_F(DayPlacesStoreTest, StoringADayTwiceKeepsOneRowWithTheSecondRecord) {
    store.store(record("2024-03-05", 4, 2), "2024-03-05");
    clock->advance(std::chrono::seconds(90));
    const DayPlaces second = record("2024-03-05", 9);
    store.store(second, "2024-03-05");

    const std::vector<StoredRow> stored = rows("2024-03-05");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].schema, 3);
    EXPECT_EQ(stored[0].updatedAt, 1'717'000'090);  // whole seconds, the fraction dropped
    EXPECT_EQ(stored[0].text, second.jsonString());
    EXPECT_EQ(store.places("2024-03-05"), second);
    EXPECT_EQ(store.count(), 1);
}

TEST_F(DayPlacesStoreTest, MissingNullAndUndecodableRowsReadAsNoRecord) {
    sql("INSERT INTO day_places (date, schema, places_json) VALUES ('2024-03-02', 3, NULL)");
    sql("INSERT INTO day_places (date, schema, places_json) VALUES ('2024-03-03', 3, 'not json')");
    sql("INSERT INTO day_places (date, schema, places_json) VALUES ('2024-03-04', 3, '{\"fp\":{\"e\":1}}')");
    for (const char* key : {"2024-03-01", "2024-03-02", "2024-03-03", "2024-03-04"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.places(key), std::nullopt);
    }
    EXPECT_EQ(store.storedDayKeys(), (std::set<std::string>{"2024-03-03", "2024-03-04"}));
    EXPECT_EQ(store.count(), 3);
}

TEST_F(DayPlacesStoreTest, ARangeHoldsItsReadableDaysBothEndsIncluded) {
    for (const char* key : {"2024-02-28", "2024-03-01", "2024-03-15", "2024-03-31", "2024-04-01"}) {
        store.store(record(key, 5), key);
    }
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-10', '[')");
    const std::map<std::string, DayPlaces> march = store.places("2024-03-01", "2024-03-31");
    std::vector<std::string> keys;
    for (const auto& [key, places] : march) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"2024-03-01", "2024-03-15", "2024-03-31"}));
    EXPECT_EQ(march.at("2024-03-15"), record("2024-03-15", 5));
    EXPECT_TRUE(store.places("2024-03-31", "2024-03-01").empty());
}

TEST_F(DayPlacesStoreTest, StampsAreTheSchemaAndFingerprintOfEveryRecordThatDecodes) {
    store.store(record("2024-03-01", 5), "2024-03-01");
    store.store(record("2024-03-02", 5, 2), "2024-03-02");
    DayPlaces unprinted = record("2024-03-03", 7);
    unprinted.fingerprint.reset();
    store.store(unprinted, "2024-03-03");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-04', NULL)");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-05', 'not json')");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-06', '[')");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-07', '[1]')");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-08', '{\"fp\":{\"e\":1}}')");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-09', '{\"schema\":\"3\"}')");
    sql("INSERT INTO day_places (date, places_json) VALUES ('2024-03-10', '{}')");
    const std::map<std::string, DayPlacesStore::Stamp> stamps = store.stamps("2024-03-01", "2024-03-31");
    const std::map<std::string, DayPlaces> decoded = store.places("2024-03-01", "2024-03-31");
    std::map<std::string, DayPlacesStore::Stamp> want;
    for (const auto& [key, places] : decoded) want[key] = DayPlacesStore::Stamp{places.schema, places.fingerprint};
    EXPECT_EQ(stamps, want);
    EXPECT_EQ(stamps.at("2024-03-02"), (DayPlacesStore::Stamp{2, DayFingerprint{1, 2, 3, 0}}));
    EXPECT_EQ(stamps.at("2024-03-03"), (DayPlacesStore::Stamp{3, std::nullopt}));
    EXPECT_EQ(stamps.count("2024-03-10"), decoded.count("2024-03-10"));
    EXPECT_TRUE(store.stamps("2024-03-31", "2024-03-01").empty());
}

TEST_F(DayPlacesStoreTest, DeleteTellsWhetherARowWent) {
    EXPECT_FALSE(store.deletePlaces("2024-03-05"));
    store.store(record("2024-03-05", 4), "2024-03-05");
    EXPECT_TRUE(store.deletePlaces("2024-03-05"));
    EXPECT_FALSE(store.deletePlaces("2024-03-05"));
    EXPECT_EQ(store.count(), 0);
}

TEST_F(DayPlacesStoreTest, StoredTextIsFittedAndALongerOneIsRefused) {
    DayPlaces heavy = record("2024-03-05", 4);
    for (int i = 0; i < 1000; ++i) {
        DayPlaces::Span span;
        span.start = i * 10;
        span.end = i * 10 + 5;
        span.state = PresenceState::active;
        heavy.presence.push_back(span);
    }
    store.store(heavy, "2024-03-05");
    EXPECT_LE(rows("2024-03-05")[0].text->size(), DayPlaces::maxEncodedBytes);
    EXPECT_EQ(store.places("2024-03-05")->presence.size(), heavy.fitted(DayPlaces::maxEncodedBytes).presence.size());

    // An older record is stored as it is, so only its size can stop it.
    heavy.schema = 2;
    EXPECT_THROW(store.store(heavy, "2024-03-06"), DayPlacesError);
    EXPECT_TRUE(rows("2024-03-06").empty());
}

TEST_F(DayPlacesStoreTest, DatabaseFailuresAreThrown) {
    sql("ALTER TABLE day_places RENAME TO day_places_away");
    EXPECT_THROW(store.places("2024-03-05"), DatabaseError);
    EXPECT_THROW(store.places("2024-03-01", "2024-03-31"), DatabaseError);
    EXPECT_THROW(store.store(record("2024-03-05", 4), "2024-03-05"), DatabaseError);
    EXPECT_THROW(store.storedDayKeys(), DatabaseError);
    EXPECT_THROW(store.count(), DatabaseError);
    EXPECT_THROW(store.deletePlaces("2024-03-05"), DatabaseError);
}

}  // namespace
}  // namespace morrowlake
