#include "Collectors/Framework/CollectorDiagnostics.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using ReportRow = DiagnosticReport::Row;

TEST(CollectorDiagnosticsTest, LiveRowsInDeclarationOrder) {
    auto section = CollectorDiagnostics::collectors(std::map<CollectorKind, CollectorStatus>{
        {CollectorKind::vpn, CollectorStatus::makeDisabled()}, {CollectorKind::session, CollectorStatus::makeRunning()}});
    EXPECT_EQ(section.title, "Collectors");
    EXPECT_EQ(section.rows, (std::vector<ReportRow>{{"Session", "running"}, {"VPN", "off"}}));
    EXPECT_TRUE(section.lines.empty());

    auto empty = CollectorDiagnostics::collectors(std::map<CollectorKind, CollectorStatus>{});
    EXPECT_EQ(empty.rows, (std::vector<ReportRow>{{"state", "none has reported yet"}}));
}

TEST(CollectorDiagnosticsTest, StoredRowsSkipUnknownKeysAndBadValues) {
    auto section = CollectorDiagnostics::collectors(std::map<std::string, std::string>{
        {"wifi", R"({"missingPermission":{"_0":"Location"}})"}, {"window", R"({"error":{"_0":"x"}})"}});
    EXPECT_EQ(section.title, "Collectors (as last saved)");
    EXPECT_EQ(section.rows, (std::vector<ReportRow>{{"Windows", "error \u00B7 x"}, {"Wi-Fi", "needs Location"}}));

    auto skipped = CollectorDiagnostics::collectors(std::map<std::string, std::string>{
        {"collector.status.wifi", R"({"running":{}})"}, {"WiFi", R"({"running":{}})"}, {"vpn", "nope"}});
    EXPECT_EQ(skipped.title, "Collectors (as last saved)");
    EXPECT_EQ(skipped.rows, (std::vector<ReportRow>{{"state", "none has reported yet"}}));
}

}  // namespace
}  // namespace morrowlake
