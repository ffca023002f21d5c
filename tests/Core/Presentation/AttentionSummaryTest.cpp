#include "Core/Presentation/AttentionSummary.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/ActiveTimeFormatting.hpp"

namespace morrowlake {
namespace {

using PlaceRowKind = DayPlaces::Place::Kind;
using Entry = AttentionSummary::Entry;

DayPlaces::Place place(std::vector<std::string> path, int64_t here, int64_t away = 0, PlaceRowKind kind = PlaceRowKind::place,
                       std::vector<DayPlaces::Place::Member> members = {}) {
    const std::string label = path.empty() ? "Other" : path.back();
    return DayPlaces::Place(label, path, kind, here, away, 0, 0, "", std::move(members), ChangeFlags(), 0);
}

DayPlaces day(int64_t schema, int64_t attentionSeconds, int64_t hiddenSeconds, std::vector<DayPlaces::Place> attention,
              std::vector<DayPlaces::Place> websites = {}) {
    DayPlaces record;
    record.schema = schema;
    record.date = "2025-06-02";
    record.attention.places = std::move(attention);
    record.websites.places = std::move(websites);
    record.totals.attentionSeconds = attentionSeconds;
    record.totals.hiddenSeconds = hiddenSeconds;
    return record;
}

std::vector<std::string> names(const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const Entry& entry : entries) result.push_back(entry.name);
    return result;
}

TEST(AttentionSummaryTest, StoredRecords) {
    struct Case {
        const char* name;
        std::vector<DayPlaces> days;
        std::vector<std::string> apps;
        std::vector<std::string> sites;
        int64_t recorded;
        int64_t hidden;
        int64_t unnamed;
    };
    const std::vector<Case> cases = {
        {"no records", {}, {}, {}, 0, 0, 0},
        {"only empty records", {day(3, 0, 0, {}), day(2, 0, 0, {})}, {}, {}, 0, 0, 0},
        {"six applications: five kept, ties by name, the sixth still counted",
         {day(3, 3600, 0,
              {place({"Ten"}, 600), place({"Nine b"}, 540), place({"Nine a"}, 540), place({"Eight"}, 480),
               place({"Seven"}, 420), place({"Six"}, 360)})},
         {"Ten", "Nine a", "Nine b", "Eight", "Seven"}, {}, 3600, 0, 3600 - 2940},
        {"Other and Background are never entries",
         {day(3, 1000, 100,
              {place({"Editor"}, 500), place({"Other"}, 200, 0, PlaceRowKind::other), place({"Background"}, 100, 0, PlaceRowKind::background),
               place({"Hidden"}, 100)})},
         {"Editor"}, {}, 1000, 100, 400},
        {"rows under a second, without a path or of the other kinds add nothing",
         {day(3, 10, 0, {place({"Tiny"}, 0), place({}, 5), place({"Folded"}, 5, 0, PlaceRowKind::other)})}, {}, {}, 10, 0, 10},
        {"schema 3 takes sites from the websites tree only",
         {day(3, 900, 0, {place({"Firefox", "example.com"}, 300)}, {place({"github.com"}, 200, 100), place({"Hidden"}, 50)})},
         {"Firefox"}, {"github.com", "Hidden"}, 900, 0, 600},
        {"schema 2 splits host-like second parts and cluster members",
         {day(2, 900, 0,
              {place({"Firefox", "index.html"}, 300), place({"Preview", "Read me.txt"}, 200),
               place({"Safari"}, 100, 0, PlaceRowKind::cluster, {{"news.example", 60, 0, 0}, {"Some Page", 40, 0, 0}})})},
         {"Firefox", "Preview", "Safari"}, {"index.html", "news.example"}, 900, 0, 300},
        {"schema 2 and schema 3 mixed",
         {day(2, 100, 0, {place({"Firefox", "a.org"}, 100)}), day(3, 100, 0, {place({"Firefox"}, 100)}, {place({"a.org"}, 100)})},
         {"Firefox"}, {"a.org"}, 200, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttentionSummary summary = AttentionSummary::build(c.days);
        EXPECT_EQ(names(summary.apps), c.apps);
        EXPECT_EQ(names(summary.sites), c.sites);
        EXPECT_EQ(summary.recordedSeconds, c.recorded);
        EXPECT_EQ(summary.hiddenSeconds, c.hidden);
        EXPECT_EQ(summary.unnamedSeconds, c.unnamed);
    }
}

TEST(AttentionSummaryTest, SecondsAndFractionsOfEntries) {
    const AttentionSummary summary =
        AttentionSummary::build({day(2, 900, 0, {place({"Firefox", "a.org"}, 300, 150)}), day(3, 0, 0, {place({"Zed"}, 40)})});
    ASSERT_EQ(summary.apps.size(), 2u);
    EXPECT_EQ(summary.apps[0], (Entry{"Firefox", 450, 0.5}));
    ASSERT_EQ(summary.sites.size(), 1u);
    EXPECT_EQ(summary.sites[0], (Entry{"a.org", 450, 0.5}));
    // A total of 0 counts as 1 and the fraction stops at 1.
    const AttentionSummary zero = AttentionSummary::build({day(3, 0, 0, {place({"Zed"}, 40)})});
    ASSERT_EQ(zero.apps.size(), 1u);
    EXPECT_EQ(zero.apps[0].fraction, 1.0);
    EXPECT_EQ(zero.unnamedSeconds, 0);
}

TEST(AttentionSummaryTest, UnrolledTrees) {
    PlaceTree attention(PlaceTreeKind::attention);
    attention.add({"Editor", "notes.md"}, PlaceWeight(600.4, 0, 0));
    attention.add({"Browser"}, PlaceWeight(200, 99.7, 0));
    attention.add({"Hidden"}, PlaceWeight(100, 0, 0));
    attention.add({"Blink"}, PlaceWeight(0.3, 0, 0));
    PlaceTree websites(PlaceTreeKind::websites);
    websites.add({"github.com", "PR"}, PlaceWeight(250, 0, 0));
    websites.add({"tiny.org"}, PlaceWeight(0.2, 0, 0));
    const AttentionSummary summary = AttentionSummary::build(attention, websites);
    EXPECT_EQ(summary.recordedSeconds, 1000);
    EXPECT_EQ(summary.hiddenSeconds, 100);
    EXPECT_EQ(names(summary.apps), (std::vector<std::string>{"Editor", "Browser"}));
    EXPECT_EQ(summary.apps[1].seconds, 300);
    EXPECT_EQ(names(summary.sites), (std::vector<std::string>{"github.com"}));
    EXPECT_EQ(summary.unnamedSeconds, 0);
    const AttentionSummary empty =
        AttentionSummary::build(PlaceTree(PlaceTreeKind::attention), PlaceTree(PlaceTreeKind::websites));
    EXPECT_EQ(empty, AttentionSummary());
}

TEST(AttentionSummaryTest, EntryWording) {
    struct Case {
        int64_t seconds;
        double fraction;
        std::string duration;
        std::string percentage;
    };
    const std::vector<Case> cases = {
        {0, 0.004, "\u2014", "0%"},
        {59, 0.125, "59 s", "13%"},
        {60, 0.42, ActiveTimeFormatting::compact(1), "42%"},
        {119, 1.0, ActiveTimeFormatting::compact(1), "100%"},
        {3900, 0.5, ActiveTimeFormatting::compact(65), "50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const Entry entry{"x", c.seconds, c.fraction};
        EXPECT_EQ(entry.duration(), c.duration);
        EXPECT_EQ(entry.percentage(), c.percentage);
    }
}

}  // namespace
}  // namespace morrowlake
