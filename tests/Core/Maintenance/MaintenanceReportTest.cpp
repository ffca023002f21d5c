#include "Core/Maintenance/MaintenanceReport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morrowlake {
namespace {

using Texts = std::vector<std::string>;
const Locale english{"en_US"};

MaintenanceReport report(int64_t size) {
    MaintenanceReport r;
    r.ranAt = Instant(std::chrono::seconds(1741046400));
    r.dayKey = "2025-03-04";
    r.dbSizeBytes = size;
    return r;
}

TEST(MaintenanceReportTest, SummaryPieces) {
    struct Case {
        const char* name;
        MaintenanceReport report;
        const char* summary;
    };
    MaintenanceReport quiet = report(0);

    MaintenanceReport example = report(41'250'000);
    example.purgedDays = {"2025-02-01", "2025-02-02"};
    example.deletedEvents = 1840;
    example.statsDays = {"2025-03-03"};
    example.ranFullVacuum = true;

    // The 561 events of a purge are a small part of what went.
    MaintenanceReport rows = report(2'000'000);
    rows.purgedDays = {"2025-02-01"};
    rows.deletedEvents = 561;
    rows.deletedChanges = 4829;
    rows.deletedAgentWork = 31;
    MaintenanceReport changesOnly = rows;
    changesOnly.deletedEvents = 0;
    changesOnly.deletedAgentWork = 0;

    MaintenanceReport overOnly = report(262'144'001);
    overOnly.overBudget = true;

    MaintenanceReport everything = report(999'500);
    everything.purgedDays = {"2025-01-01", "2025-01-02", "2025-01-03"};
    everything.purgedWithoutDigest = {"2025-01-02"};
    everything.deletedEvents = 12345;
    everything.statsDays = {"2025-03-01", "2025-03-02"};
    everything.placesDays = {"2025-03-01", "2025-03-02", "2025-03-03"};
    everything.vanishedRoots = {"/gone/a", "/gone/b"};
    everything.deletedVanishedRows = 1200;
    everything.transientDirectories = {"/tmp/run"};
    everything.deletedTransientRows = 7;
    everything.ranFullVacuum = true;
    everything.overBudget = true;

    MaintenanceReport emptyLists = report(512);
    emptyLists.deletedEvents = 99;  // counts without their lists show nothing
    emptyLists.deletedVanishedRows = 3;
    emptyLists.deletedTransientRows = 4;

    const Case cases[] = {
        {"nothing happened", quiet, "0 bytes · nothing to purge"},
        {"the example pass", example, "41.3 MB · purged 2 day(s), 1840 event(s) · stats for 1 day(s) · full VACUUM"},
        {"changes and agent intervals", rows,
         "2 MB · purged 1 day(s), 561 event(s), 4829 change row(s), 31 agent interval(s)"},
        {"only change rows", changesOnly, "2 MB · purged 1 day(s), 0 event(s), 4829 change row(s)"},
        {"over budget, nothing purged", overOnly, "262.1 MB · nothing to purge · over budget"},
        {"every piece", everything,
         "1 MB · purged 3 day(s), 12345 event(s) · 1 without a digest · stats for 2 day(s) · places for 3 day(s) · "
         "dropped 1200 row(s) of 2 folder(s) that are gone · swept 7 row(s) of 1 worktree(s), throwaway "
         "container(s) and browser profile(s) · full VACUUM · over budget"},
        {"counts without lists", emptyLists, "512 bytes · nothing to purge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.report.summary(english), c.summary);
    }
}

TEST(MaintenanceReportTest, WarningsUseTheStandardNumbers) {
    MaintenanceReport none = report(10);
    EXPECT_EQ(none.warnings(english), Texts{});

    MaintenanceReport over = report(300'000'000);
    over.overBudget = true;
    EXPECT_EQ(over.warnings(english),
              Texts{"The database is over its 262.1 MB budget; raw events are now kept for 7 days instead of 14."});

    MaintenanceReport both = over;
    both.purgedDays = {"2026-03-02", "2026-03-04"};
    both.purgedWithoutDigest = {"2026-03-04", "2026-03-02"};
    EXPECT_EQ(both.warnings(english),
              (Texts{"The database is over its 262.1 MB budget; raw events are now kept for 7 days instead of 14.",
                     "Purged after 45 days without everything derived from them: 2026-03-02, 2026-03-04."}));

    MaintenanceReport digestOnly = report(10);
    digestOnly.purgedWithoutDigest = {"2026-03-04"};
    EXPECT_EQ(digestOnly.warnings(english),
              Texts{"Purged after 45 days without everything derived from them: 2026-03-04."});

    // The size follows the locale; the fixed numbers do not change with it.
    EXPECT_EQ(over.warnings(Locale{"de_DE"}),
              Texts{"The database is over its 262,1 MB budget; raw events are now kept for 7 days instead of 14."});
}

TEST(MaintenanceReportTest, TriggerRawValues) {
    using Trigger = MaintenanceReport::Trigger;
    const std::pair<Trigger, const char*> cases[] = {
        {Trigger::daily, "daily"}, {Trigger::overBudget, "over_budget"}, {Trigger::manual, "manual"}};
    for (const auto& [trigger, raw] : cases) {
        EXPECT_EQ(trigger.rawValue(), raw);
        EXPECT_EQ(Trigger::fromRawValue(raw), trigger);
    }
    for (const char* other : {"overBudget", "Daily", "", "manual "}) EXPECT_FALSE(Trigger::fromRawValue(other)) << other;

    MaintenanceReport a = report(1);
    MaintenanceReport b = a;
    EXPECT_EQ(a, b);
    b.trigger = Trigger::manual;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace morrowlake
