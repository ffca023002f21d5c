#include "Core/Trackers/ActivityTracker.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;

ActivitySlice focus(std::string app) {
    ActivitySlice slice;
    slice.app = std::move(app);
    slice.end = 60;
    return slice;
}

TEST(ActivityTrackerTest, MatchesWhenAnyEntryDoes) {
    const ActivityTracker work(ActivityTracker::makeID(), "Work",
                               {{Kind::website, "example.com", "example.com"}, {Kind::app, "Editor", "Editor"}});
    EXPECT_TRUE(work.matches(focus("Editor")));
    EXPECT_FALSE(work.matches(focus("Mail")));
    EXPECT_FALSE(ActivityTracker(ActivityTracker::makeID(), "Empty", {}).matches(focus("Editor")));
}

TEST(ActivityTrackerTest, IdsAreUpperCaseUUIDs) {
    const std::string made = ActivityTracker::makeID();
    ASSERT_EQ(ActivityTracker::parseID(made), made);
    EXPECT_EQ(made[14], '4');
    EXPECT_NE(ActivityTracker::makeID(), made);
    EXPECT_EQ(ActivityTracker::parseID("0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b"),
              std::optional<std::string>("0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B"));
    for (const char* bad : {"", "0f8e5a521b7c4d1e9a3b5c6d7e8f9a0b", "0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0g",
                            "0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b0", "0f8e5a52_1b7c-4d1e-9a3b-5c6d7e8f9a0b"}) {
        EXPECT_EQ(ActivityTracker::parseID(bad), std::nullopt) << bad;
    }
}

TEST(ActivityTrackerTest, EncodesCompactlyAndDecodesStrictly) {
    const ActivityTracker tracker("0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b", "Writing",
                                  {{Kind::folder, "/a/b", "b"}, {Kind::folder, "/a/b", "b"}});
    const std::string text = ActivityTracker::encode({tracker});
    EXPECT_EQ(text, R"([{"id":"0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B","name":"Writing","entries":[)"
                    R"({"kind":"folder","value":"/a/b","label":"b"},{"kind":"folder","value":"/a/b","label":"b"}]}])");
    EXPECT_EQ(ActivityTracker::decode(text), std::vector<ActivityTracker>{tracker});
    EXPECT_EQ(ActivityTracker::encode({}), "[]");
    EXPECT_TRUE(ActivityTracker::decode(" [ ] ").empty());

    const std::vector<const char*> bad{
        "{}",
        "[1]",
        R"([{"id":"0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B","name":"x"}])",
        R"([{"id":"not a uuid","name":"x","entries":[]}])",
        R"([{"id":"0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B","name":3,"entries":[]}])",
        R"([{"id":"0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B","name":"x","entries":[{"kind":"web","value":"a","label":"a"}]}])",
        "[",
        "\"\xFF\"",
    };
    for (const char* text : bad) EXPECT_THROW(ActivityTracker::decode(text), TrackerError) << text;
}

}  // namespace
}  // namespace morrowlake
