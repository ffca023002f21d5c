#include "Core/Settings/ExternalAccessSettings.hpp"

#include <gtest/gtest.h>

#include "Core/Settings/SettingsDecodingError.hpp"

namespace morrowlake {
namespace {

using S = AccessScope;

ExternalAccessSettings make(bool enabled, bool places, bool digests, bool stats, bool rawEvents) {
    ExternalAccessSettings settings;
    settings.enabled = enabled;
    settings.places = places;
    settings.digests = digests;
    settings.stats = stats;
    settings.rawEvents = rawEvents;
    return settings;
}

TEST(ExternalAccessSettingsTest, ActiveAndWithheldScopes) {
    struct Case {
        ExternalAccessSettings settings;
        std::vector<S> active;
        std::vector<S> withheld;
        bool enabledButEmpty;
    };
    const std::vector<S> all{S::places, S::digests, S::stats, S::rawEvents};
    const Case cases[] = {
        {make(false, true, true, true, true), {}, all, false},
        {make(true, true, true, true, true), all, {}, false},
        {make(true, false, true, false, true), {S::digests, S::rawEvents}, {S::places, S::stats}, false},
        {make(true, false, false, false, false), {}, all, true},
        {make(false, false, false, false, false), {}, all, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.settings.activeScopes(), c.active);
        EXPECT_EQ(c.settings.withheldScopes(), c.withheld);
        EXPECT_EQ(c.settings.isEnabledButEmpty(), c.enabledButEmpty);
        for (S scope : all) {
            EXPECT_EQ(c.settings.allows(scope),
                      std::find(c.active.begin(), c.active.end(), scope) != c.active.end());
        }
    }
}

TEST(ExternalAccessSettingsTest, DefaultsAllOffAndEquality) {
    const ExternalAccessSettings defaults;
    EXPECT_EQ(defaults, make(false, true, true, true, true));
    EXPECT_FALSE(defaults.httpEnabled);
    EXPECT_EQ(defaults.httpPort, 47615);

    const ExternalAccessSettings off = ExternalAccessSettings::allOff();
    EXPECT_EQ(off, make(false, false, false, false, false));
    EXPECT_EQ(off.httpPort, 47615);
    EXPECT_FALSE(off.httpEnabled);

    ExternalAccessSettings port = defaults;
    port.httpPort = 47616;
    EXPECT_NE(port, defaults);  // the port alone makes a difference
    ExternalAccessSettings http = defaults;
    http.httpEnabled = true;
    EXPECT_NE(http, defaults);
}

TEST(ExternalAccessSettingsTest, JSONUsesFieldNamesAndToleratesMissingKeys) {
    ExternalAccessSettings settings = make(true, false, true, false, true);
    settings.httpEnabled = true;
    settings.httpPort = 99999;  // not clamped here
    const nlohmann::json json = settings.json();
    EXPECT_EQ(json.dump(),
              R"({"digests":true,"enabled":true,"httpEnabled":true,"httpPort":99999,"places":false,"rawEvents":true,"stats":false})");
    EXPECT_EQ(ExternalAccessSettings::fromJSON(json), settings);
    EXPECT_EQ(ExternalAccessSettings::fromJSON(nlohmann::json::object()), ExternalAccessSettings{});
    EXPECT_EQ(ExternalAccessSettings::fromJSON(nlohmann::json::parse(R"({"enabled":true})")).activeScopes().size(), 4u);

    for (const char* bad : {R"({"enabled":"true"})", R"({"httpPort":1.5})", R"({"httpPort":4294967296})", "[]", "3"}) {
        EXPECT_THROW(ExternalAccessSettings::fromJSON(nlohmann::json::parse(bad)), SettingsDecodingError) << bad;
    }
}

}  // namespace
}  // namespace morrowlake
