#include "Collectors/Framework/CollectorKind.hpp"

#include "Collectors/Framework/CollectorSupervisor.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(CollectorKindTest, RawValuesDisplayNamesAndOrders) {
    std::vector<std::pair<std::string, std::string>> declared;
    for (CollectorKind kind : CollectorKind::allCases())
        declared.emplace_back(std::string(kind.rawValue()), std::string(kind.displayName()));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"session", "Session"},       {"window", "Windows"},    {"file", "Files"},
        {"agents", "Agents"},         {"claudeInbox", "Claude Code"}, {"codexSessions", "Codex"},
        {"wifi", "Wi-Fi"},            {"devices", "Microphone & camera"}, {"power", "Screen & sleep"},
        {"vpn", "VPN"}};
    EXPECT_EQ(declared, expected);

    std::vector<std::string> sorted;
    for (CollectorKind kind : CollectorSupervisor::supervisorOrder(
             {CollectorKind::allCases().begin(), CollectorKind::allCases().end()}))
        sorted.emplace_back(kind.rawValue());
    EXPECT_EQ(sorted, (std::vector<std::string>{"agents", "claudeInbox", "codexSessions", "devices", "file", "power",
                                                "session", "vpn", "wifi", "window"}));
}

TEST(CollectorKindTest, CreationFromRawValueIsExact) {
    EXPECT_EQ(CollectorKind::fromRawValue("claudeInbox"), CollectorKind(CollectorKind::claudeInbox));
    EXPECT_EQ(CollectorKind::fromRawValue("claudeinbox"), std::nullopt);
    EXPECT_EQ(CollectorKind::fromRawValue("WiFi"), std::nullopt);
    EXPECT_EQ(CollectorKind::fromRawValue(""), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
