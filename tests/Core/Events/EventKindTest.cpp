#include "Core/Events/EventKind.hpp"
#include "Core/Events/SessionMarker.hpp"

#include <gtest/gtest.h>

using morrowlake::EventKind;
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

TEST(EventKindTest, SessionMarkersKnowOnlyTheirTwoTexts) {
    EXPECT_EQ(SessionMarker::fromRawValue("active_start"), SessionMarker(SessionMarker::activeStart));
    EXPECT_EQ(SessionMarker::fromRawValue("active_end"), SessionMarker(SessionMarker::activeEnd));
    EXPECT_EQ(SessionMarker(SessionMarker::activeEnd).rawValue(), "active_end");
    EXPECT_EQ(SessionMarker::fromRawValue("resume"), std::nullopt);
}
