#include "App/Features/Settings/Access/AccessLogRowRules.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(AccessLogRowRulesTest, TheRowCountAndTheLabel) {
    struct Case {
        std::optional<int64_t> rows;
        const char* shown;
        const char* label;
    };
    const Case cases[] = {
        {std::nullopt, "—", "places by mcp, no rows"},
        {0, "0", "places by mcp, 0 rows"},
        {1, "1", "places by mcp, 1 rows"},
        {123456, "123456", "places by mcp, 123456 rows"},
    };
    for (const Case& c : cases) {
        const AccessLogEntry entry{1, 1714550400, "mcp", "places", "week", c.rows};
        EXPECT_EQ(AccessLogRowRules::rows(c.rows), c.shown);
        EXPECT_EQ(AccessLogRowRules::accessibilityLabel(entry), c.label);
    }
}

TEST(AccessLogRowRulesTest, TheTimeInTheUsersLocaleAndZone) {
    // 2024-05-01 08:05 UTC.
    const int64_t ts = 1714550700;
    struct Case {
        const char* locale;
        const char* zone;
        const char* shown;
    };
    const Case cases[] = {
        {"en_US", "UTC", "May 1, 8:05\u202fAM"},
        {"en_US", "America/New_York", "May 1, 4:05\u202fAM"},
        {"en_GB", "UTC", "1 May, 08:05"},
        {"de_DE", "Europe/Berlin", "1. Mai, 10:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccessLogRowRules::time(ts, Locale{c.locale}, Calendar::inTimeZone(c.zone)), c.shown) << c.locale;
    }
}

}  // namespace
}  // namespace morrowlake
