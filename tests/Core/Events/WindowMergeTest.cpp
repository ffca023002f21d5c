#include "Core/Events/WindowMerge.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Support/TestTime.hpp"

using namespace morrowlake;

namespace {


int64_t local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return unixSeconds(*berlin.date(year, month, day, hour, minute, second));
}

}  // namespace

TEST(WindowMergeTest, ExtendsOnlyAnUnchangedRowWithinTheGapOnItsDay) {
    const WindowPayload payload("Mail", "Inbox", std::nullopt, std::nullopt, std::nullopt);
    const std::string key = WindowKey::make("com.apple.mail", "Inbox");
    const std::string text = Trim::payloadJSON(payload);
    const int64_t noon = local(2024, 3, 12, 12);
    const int64_t lateEvening = local(2024, 3, 12, 23, 59, 50);
    // 2024-03-31 has 23 hours: 01:59:50 and 03:00:05 are 15 s apart on one day.
    const int64_t beforeTheChange = local(2024, 3, 31, 1, 59, 50);
    using Newest = WindowMerge::Newest;
    struct Case {
        const char* name;
        std::optional<Newest> newest;
        int64_t now;
        bool startsNew;
        bool extends;
    };
    const Case cases[] = {
        {"same second", Newest{key, text, noon, noon}, noon, false, true},
        {"120 s after the last sample", Newest{key, text, noon, noon + 30}, noon + 150, false, true},
        {"121 s after the last sample", Newest{key, text, noon, noon + 30}, noon + 151, false, false},
        {"the gap counts from last_ts, not ts", Newest{key, text, noon, noon + 500}, noon + 600, false, true},
        {"no last_ts: the gap counts from ts", Newest{key, text, noon, std::nullopt}, noon + 120, false, true},
        {"before the row's start", Newest{key, text, noon, noon}, noon - 1, false, false},
        {"before the last sample never shortens the row", Newest{key, text, noon, noon + 100}, noon + 50, false, false},
        {"asked for a new row", Newest{key, text, noon, noon}, noon + 10, true, false},
        {"no newest row", std::nullopt, noon, false, false},
        {"no ts", Newest{key, text, std::nullopt, noon}, noon, false, false},
        {"other key", Newest{WindowKey::make("com.apple.mail", "Sent"), text, noon, noon}, noon + 10, false, false},
        {"no key", Newest{std::nullopt, text, noon, noon}, noon + 10, false, false},
        {"other payload",
         Newest{key, Trim::payloadJSON(WindowPayload("Mail", "Inbox", "/a.txt", std::nullopt, std::nullopt)), noon, noon},
         noon + 10, false, false},
        {"payload compared decoded, not as text", Newest{key, R"({ "title": "Inbox", "app": "Mail" })", noon, noon},
         noon + 10, false, true},
        {"payload not JSON", Newest{key, "nope", noon, noon}, noon + 10, false, false},
        {"no payload", Newest{key, std::nullopt, noon, noon}, noon + 10, false, false},
        {"across local midnight", Newest{key, text, lateEvening, lateEvening}, lateEvening + 30, false, false},
        {"just before local midnight", Newest{key, text, lateEvening, lateEvening}, lateEvening + 9, false, true},
        {"a long row that began the day before", Newest{key, text, lateEvening - 3600, lateEvening}, lateEvening + 11,
         false, false},
        {"across the skipped hour on one day", Newest{key, text, beforeTheChange, beforeTheChange},
         beforeTheChange + 15, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowMerge::extends(c.newest, c.startsNew, key, payload, c.now, berlin), c.extends) << c.name;
    }
}
