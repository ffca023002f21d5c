#include "Core/Settings/AccessScope.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(AccessScopeTest, OrderWireNamesAndTitles) {
    struct Case {
        AccessScope scope;
        const char* id;
        const char* title;
    };
    const Case cases[] = {
        {AccessScope::places, "place_names", "Place names"},
        {AccessScope::digests, "digests", "Digests and threads"},
        {AccessScope::stats, "stats", "Daily statistics"},
        {AccessScope::rawEvents, "raw_events", "Raw events"},
    };
    ASSERT_EQ(AccessScopes::allCases.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(AccessScopes::allCases[i], c.scope);
        EXPECT_EQ(AccessScopes::id(c.scope), c.id);
        EXPECT_EQ(AccessScopes::rawValue(c.scope), c.id);
        EXPECT_EQ(AccessScopes::title(c.scope), c.title);
        EXPECT_EQ(AccessScopes::fromRawValue(c.id), c.scope);
        EXPECT_FALSE(AccessScopes::explanation(c.scope).empty());
    }
    EXPECT_EQ(AccessScopes::fromRawValue("places"), std::nullopt);  // the case name is not the wire name
    EXPECT_EQ(AccessScopes::fromRawValue("rawEvents"), std::nullopt);
    EXPECT_EQ(AccessScopes::explanation(AccessScope::stats),
              "Active minutes by hour, top apps, prompt and file counts \u2014 the numbers, not the titles.");
}

}  // namespace
}  // namespace morrowlake
