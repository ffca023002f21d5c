#include "Access/AccessSettingsBox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;

TEST(AccessSettingsBoxTest, AFixedBoxHoldsWhatItIsGivenAndNeverReloads) {
    ExternalAccessSettings settings = AccessFixture::without(AccessScope::stats);
    AccessSettingsBox box(settings, true);
    EXPECT_EQ(box.consent(), AccessConsent(settings, true));
    EXPECT_FALSE(box.reloadIfChanged());
    EXPECT_EQ(box.access(), settings);
    EXPECT_TRUE(box.interpretationEnabled());

    ExternalAccessSettings changed = AccessFixture::on();
    changed.httpPort = 50001;
    box.update(changed, false);
    EXPECT_EQ(box.access(), changed);
    EXPECT_FALSE(box.interpretationEnabled());
    EXPECT_FALSE(box.reloadIfChanged());
    EXPECT_EQ(box.access(), changed);
}

// The command-line tool's box over the database file; the application writes the consent
// through a Database of its own on the same file.
class AccessSettingsBoxFileTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> openDatabase() { return Database::open(folder / "morrowlake.sqlite", key); }
    void store(const ExternalAccessSettings& settings) {
        AccessConsentStore(application->writer()).save(settings, Instant(std::chrono::seconds(1'712'000'000)));
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        application->write([&](Connection& db) { db.execute(statement, arguments); });
    }

    testing::TemporaryDirectory folder;
    DatabaseKey key = DatabaseKey::random();
    std::shared_ptr<Database> application = openDatabase();
    std::shared_ptr<Database> tool = openDatabase();
};

TEST_F(AccessSettingsBoxFileTest, AStoredConsentIsReadAtCreationWithInterpretationOff) {
    ExternalAccessSettings stored = AccessFixture::without(AccessScope::digests);
    stored.httpEnabled = true;
    store(stored);
    AccessSettingsBox box(tool);
    EXPECT_EQ(box.consent(), AccessConsent(stored, false));
    EXPECT_FALSE(box.reloadIfChanged());
}

TEST_F(AccessSettingsBoxFileTest, AMissingUnreadableOrEmptyRecordReadsAsAllOffAndEveryQueryIsRefused) {
    struct Setup {
        const char* name;
        std::vector<std::string> statements;
    };
    const Setup setups[] = {
        {"no row", {}},
        {"undecodable JSON", {"INSERT INTO access_consent (id, settings_json, updated_at) VALUES (1, '{\"enabled\":', 0)"}},
        {"wrong types", {"INSERT INTO access_consent (id, settings_json, updated_at) VALUES (1, '{\"enabled\":\"yes\"}', 0)"}},
        {"another row only", {"INSERT INTO access_consent (id, settings_json, updated_at) VALUES (2, '{\"enabled\":true}', 0)"}},
        {"no table", {"DROP TABLE access_consent"}},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        testing::TemporaryDirectory own;
        auto writer = Database::open(own / "morrowlake.sqlite", key);
        for (const std::string& statement : setup.statements) {
            writer->write([&](Connection& db) { db.execute(statement); });
        }
        auto reader = Database::open(own / "morrowlake.sqlite", key);
        auto box = std::make_shared<AccessSettingsBox>(reader);
        EXPECT_EQ(box->consent(), AccessConsent(ExternalAccessSettings::allOff(), false));
        EXPECT_FALSE(box->reloadIfChanged());

        AccessFixture fixture(reader);
        AccessQueries queries(reader, box, fixture.clock, fixture.calendar, RootAvailability::all());
        EXPECT_THROW(
            {
                try {
                    queries.events(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
                } catch (const AccessError& error) {
                    EXPECT_EQ(error, AccessError::disabled());
                    throw;
                }
            },
            AccessError);
    }
}

TEST_F(AccessSettingsBoxFileTest, TheNextQueryObeysAConsentStoredThroughAnotherConnection) {
    store(AccessFixture::on());
    auto box = std::make_shared<AccessSettingsBox>(tool);
    AccessFixture fixture(tool);
    const int64_t id = fixture.insert(EventKind::session, "presence", fixture.at(2024, 4, 5, 9));
    AccessQueries queries(tool, box, fixture.clock, fixture.calendar, RootAvailability::all());
    auto page = [&] {
        return queries.events(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    };
    ASSERT_EQ(page().events.size(), 1u);
    EXPECT_EQ(page().events[0].id, id);

    store(AccessFixture::without(AccessScope::rawEvents));
    try {
        page();
        ADD_FAILURE() << "the withheld scope was not obeyed";
    } catch (const AccessError& error) {
        EXPECT_EQ(error, AccessError::scopeOff(AccessScope::rawEvents));
    }
    EXPECT_FALSE(box->reloadIfChanged());  // the query's reload already took it over

    store(AccessFixture::off());
    EXPECT_THROW(page(), AccessError);
    store(AccessFixture::on());
    EXPECT_EQ(page().events.size(), 1u);
}

TEST_F(AccessSettingsBoxFileTest, ReloadTakesOverAnyChangedFieldOnceAndTurnsInterpretationOff) {
    ExternalAccessSettings stored = AccessFixture::on();
    store(stored);
    AccessSettingsBox box(tool);

    // The port alone counts; so does each switch.
    ExternalAccessSettings port = stored;
    port.httpPort = 47616;
    ExternalAccessSettings http = port;
    http.httpEnabled = true;
    ExternalAccessSettings places = http;
    places.places = false;
    for (const ExternalAccessSettings& next : {port, http, places}) {
        box.update(box.access(), true);
        store(next);
        EXPECT_TRUE(box.reloadIfChanged());
        EXPECT_EQ(box.consent(), AccessConsent(next, false));
        EXPECT_FALSE(box.reloadIfChanged());
    }

    // Equal to what is held: nothing changes, not even the interpretation switch.
    box.update(places, true);
    EXPECT_FALSE(box.reloadIfChanged());
    EXPECT_TRUE(box.interpretationEnabled());

    // A record that stops decoding withdraws access.
    sql("UPDATE access_consent SET settings_json = 'garbage' WHERE id = 1");
    EXPECT_TRUE(box.reloadIfChanged());
    EXPECT_EQ(box.access(), ExternalAccessSettings::allOff());
}

TEST_F(AccessSettingsBoxFileTest, ConcurrentReloadsAndReadsSettleOnTheLastStoredConsent) {
    store(AccessFixture::on());
    AccessSettingsBox box(tool);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                box.reloadIfChanged();
                ExternalAccessSettings seen = box.access();
                EXPECT_TRUE(seen.httpPort >= 47615 && seen.httpPort < 47615 + 40);
            }
        });
    }
    ExternalAccessSettings last = AccessFixture::on();
    for (int i = 0; i < 40; ++i) {
        last.httpPort = 47615 + i;
        last.rawEvents = i % 2 == 0;
        store(last);
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    box.reloadIfChanged();
    EXPECT_EQ(box.access(), last);
}

}  // namespace
}  // namespace morrowlake
