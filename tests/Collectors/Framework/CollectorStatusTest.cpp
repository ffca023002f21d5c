#include "Collectors/Framework/CollectorStatus.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(CollectorStatusTest, TextsAndFlagsOfEveryCase) {
    struct Case {
        CollectorStatus status;
        std::string shortDescription;
        std::string diagnosticText;
        bool isRunning;
        bool wantsAttention;
    };
    const Case cases[] = {
        {CollectorStatus::makeRunning(), "running", "running", true, false},
        // Where a running collector reads from, said but not stored and not compared.
        {CollectorStatus::makeRunning("Window titles from sway"), "Window titles from sway",
         "running \u00B7 Window titles from sway", true, false},
        {CollectorStatus::makeStopped(), "stopped", "stopped", false, true},
        {CollectorStatus::makeMissingPermission("Accessibility"), "needs X11 window access", "needs X11 window access", false,
         true},
        {CollectorStatus::makeError("disk full"), "error: disk full", "error \u00B7 disk full", false, true},
        {CollectorStatus::makeDisabled(), "disabled", "off", false, true},
        {CollectorStatus::makeNotice("Paused"), "Paused", "running \u00B7 Paused", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortDescription);
        EXPECT_EQ(c.status.shortDescription(), c.shortDescription);
        EXPECT_EQ(c.status.diagnosticText(), c.diagnosticText);
        EXPECT_EQ(c.status.isRunning(), c.isRunning);
        EXPECT_EQ(c.status.wantsAttention(), c.wantsAttention);
    }
}

TEST(CollectorStatusTest, EqualityComparesCaseAndText) {
    EXPECT_EQ(CollectorStatus::makeError("a"), CollectorStatus::makeError("a"));
    EXPECT_NE(CollectorStatus::makeError("a"), CollectorStatus::makeError("b"));
    EXPECT_NE(CollectorStatus::makeError("a"), CollectorStatus::makeNotice("a"));
    EXPECT_EQ(CollectorStatus::makeRunning("Window titles from sway"), CollectorStatus::makeRunning());
}

TEST(CollectorStatusTest, StoredJSONRoundTrips) {
    EXPECT_EQ(CollectorStatus::makeRunning().jsonText(), R"({"running":{}})");
    EXPECT_EQ(CollectorStatus::makeRunning("Window titles from sway").jsonText(), R"({"running":{}})");
    EXPECT_EQ(CollectorStatus::makeError("no /dev/video0").jsonText(), R"({"error":{"_0":"no /dev/video0"}})");
    for (const auto& status : {CollectorStatus::makeRunning(), CollectorStatus::makeStopped(),
                               CollectorStatus::makeDisabled(), CollectorStatus::makeMissingPermission("X"),
                               CollectorStatus::makeError("é/ü"), CollectorStatus::makeNotice("Paused")}) {
        EXPECT_EQ(CollectorStatus::fromJSON(status.jsonText()), status) << status.jsonText();
    }
}

TEST(CollectorStatusTest, DecodingAcceptsOnlyOneCaseMember) {
    struct Case {
        const char* json;
        std::optional<CollectorStatus> expected;
    };
    const Case cases[] = {
        {R"({"running":{}})", CollectorStatus::makeRunning()},
        {R"({"running":{},"other":1})", CollectorStatus::makeRunning()},
        {R"({"notice":{"_0":"x","more":2}})", CollectorStatus::makeNotice("x")},
        {R"({"running":{},"stopped":{}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"other":{}})", std::nullopt},
        {R"({"error":{}})", std::nullopt},
        {R"({"error":{"_0":3}})", std::nullopt},
        {R"({"running":true})", std::nullopt},
        {R"([])", std::nullopt},
        {"", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CollectorStatus::fromJSON(c.json), c.expected) << c.json;
}

}  // namespace
}  // namespace morrowlake
