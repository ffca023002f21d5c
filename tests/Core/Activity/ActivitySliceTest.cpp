#include "Core/Activity/ActivitySlice.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace morrowlake {
namespace {

ActivitySlice sample() {
    ActivitySlice slice;
    slice.source = ActivitySlice::Source::focus;
    slice.start = 100;
    slice.end = 200;
    slice.app = "Editor";
    slice.bundleID = "org.example";
    slice.website = "example.com";
    slice.path = "/srv/p";
    slice.project = "p";
    slice.unit = "/srv/p";
    return slice;
}

TEST(ActivitySliceTest, EveryRawValueRoundTrips) {
    for (const char* raw : {"focus", "agent", "changes", "wifi", "presence", "microphone", "camera", "passive", "power",
                            "awake", "vpn"}) {
        std::optional<ActivitySlice::Source> source = activitySourceFromRawValue(raw);
        ASSERT_TRUE(source) << raw;
        EXPECT_EQ(rawValue(*source), raw);
    }
    EXPECT_FALSE(activitySourceFromRawValue("Focus"));
}

TEST(ActivitySliceTest, AnEmptyUnitIsWrittenAndDiffersFromNone) {
    ActivitySlice empty = sample();
    empty.unit = "";
    ActivitySlice none = sample();
    none.unit.reset();
    EXPECT_NE(empty, none);
    EXPECT_EQ(nlohmann::json(empty).at("unit"), "");
    EXPECT_FALSE(nlohmann::json(none).contains("unit"));
    EXPECT_FALSE(nlohmann::json(none).contains("detail"));
    EXPECT_EQ(nlohmann::json(empty).get<ActivitySlice>(), empty);
    EXPECT_EQ(nlohmann::json(none).get<ActivitySlice>(), none);
    std::unordered_set<ActivitySlice> set{empty, none, empty};
    EXPECT_EQ(set.size(), 2u);
}

TEST(ActivitySliceTest, DecodingRefusesMissingKeysWrongTypesAndUnknownSources) {
    const nlohmann::json good = sample();
    for (const char* key : {"source", "start", "end", "app", "bundleID", "website", "path", "project", "changes"}) {
        nlohmann::json missing = good;
        missing.erase(key);
        EXPECT_THROW(missing.get<ActivitySlice>(), ActivityArchiveError) << key;
    }
    for (auto [key, value] : std::vector<std::pair<const char*, nlohmann::json>>{
             {"start", 1.5}, {"end", "2"}, {"app", 3}, {"unit", nullptr}, {"detail", 4}, {"source", "radio"},
             {"changes", 18446744073709551615ULL}}) {
        nlohmann::json wrong = good;
        wrong[key] = value;
        EXPECT_THROW(wrong.get<ActivitySlice>(), ActivityArchiveError) << key;
    }
}

TEST(ActivitySliceTest, LabelFallsBackFromProjectToWebsiteToAppToFolderActivity) {
    ActivitySlice slice = sample();
    EXPECT_EQ(slice.label(), "p");
    slice.project.clear();
    EXPECT_EQ(slice.label(), "example.com");
    slice.website.clear();
    EXPECT_EQ(slice.label(), "Editor");
    slice.app.clear();
    EXPECT_EQ(slice.label(), "Folder activity");
    EXPECT_EQ(slice.groupPath(), "/srv/p");
    slice.unit.reset();
    EXPECT_EQ(slice.groupPath(), "/srv/p");
}

TEST(ActivitySliceTest, DecodedTextsAreComposed) {
    nlohmann::json json = sample();
    json["app"] = "Cafe\xCC\x81";
    EXPECT_EQ(json.get<ActivitySlice>().app, "Caf\xC3\xA9");
}

}  // namespace
}  // namespace morrowlake
