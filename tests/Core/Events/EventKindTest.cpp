#include "Core/Events/EventKind.hpp"
#include "Core/Events/SessionMarker.hpp"

#include <gtest/gtest.h>

using morrowlake::EventKind;
using morrowlake::EventKindFilter;
using morrowlake::SessionMarker;

TEST(EventKindTest, RawValuesRoundTripExactlyAndCaseSensitively) {
    for (EventKind kind : EventKind::allCases()) {
        EXPECT_EQ(EventKind::fromRawValue(kind.rawValue()), kind);
    }
    EXPECT_EQ(EventKind::fromRawValue("window"), EventKind(EventKind::window));
    EXPECT_EQ(EventKind::fromRawValue("Window"), std::nullopt);
    EXPECT_EQ(EventKind::fromRawValue("window "), std::nullopt);
    EXPECT_EQ(EventKind::fromRawValue(""), std::nullopt);

    int context = 0;
    for (EventKind kind : EventKind::allCases()) context += kind.isContext() ? 1 : 0;
    EXPECT_EQ(context, 4);
    EXPECT_TRUE(EventKind(EventKind::wifi).isContext());
    EXPECT_FALSE(EventKind(EventKind::prompt).isContext());
}

TEST(EventKindTest, FiltersAreTheExactTexts) {
    EXPECT_EQ(EventKind::supportedSQL(),
              "kind IN ('session', 'window', 'file', 'prompt', 'wifi', 'device', 'power', 'vpn')");
    EXPECT_EQ(EventKind::activitySQL(), "kind IN ('session', 'window', 'file', 'prompt')");
    EXPECT_EQ(EventKind::archivedContextSQL(), "kind IN ('device', 'power', 'vpn')");
}

TEST(EventKindTest, EachFilterStandsForItsTextAndItsKinds) {
    const struct {
        EventKindFilter filter;
        const std::string& text;
    } cases[] = {{EventKindFilter::activity, EventKind::activitySQL()},
                 {EventKindFilter::supported, EventKind::supportedSQL()},
                 {EventKindFilter::archivedContext, EventKind::archivedContextSQL()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(&EventKind::sql(c.filter), &c.text);
        std::string listed = "kind IN (";
        for (EventKind kind : EventKind::kinds(c.filter)) {
            if (listed.back() != '(') listed += ", ";
            listed += "'" + std::string(kind.rawValue()) + "'";
        }
        EXPECT_EQ(listed + ")", c.text);
    }
}

TEST(EventKindTest, SessionMarkersKnowOnlyTheirTwoTexts) {
    EXPECT_EQ(SessionMarker::fromRawValue("active_start"), SessionMarker(SessionMarker::activeStart));
    EXPECT_EQ(SessionMarker::fromRawValue("active_end"), SessionMarker(SessionMarker::activeEnd));
    EXPECT_EQ(SessionMarker(SessionMarker::activeEnd).rawValue(), "active_end");
    EXPECT_EQ(SessionMarker::fromRawValue("resume"), std::nullopt);
}
