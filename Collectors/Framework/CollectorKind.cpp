#include "Collectors/Framework/CollectorKind.hpp"

namespace morrowlake {
namespace {

struct Entry {
    std::string_view raw;
    std::string_view display;
};

constexpr std::array<Entry, 10> entries{{
    {"session", "Session"},
    {"window", "Windows"},
    {"file", "Files"},
    {"agents", "Agents"},
    {"claudeInbox", "Claude Code"},
    {"codexSessions", "Codex"},
    {"wifi", "Wi-Fi"},
    {"devices", "Microphone & camera"},
    {"power", "Screen & sleep"},
    {"vpn", "VPN"},
}};

}  // namespace

std::optional<CollectorKind> CollectorKind::fromRawValue(std::string_view raw) {
    for (CollectorKind kind : allCases())
        if (kind.rawValue() == raw) return kind;
    return std::nullopt;
}

const std::array<CollectorKind, 10>& CollectorKind::allCases() {
    static const std::array<CollectorKind, 10> cases{session, window,        file,  agents,  claudeInbox,
                                                     codexSessions, wifi, devices, power, vpn};
    return cases;
}

std::string_view CollectorKind::rawValue() const { return entries[value].raw; }
std::string_view CollectorKind::displayName() const { return entries[value].display; }

}  // namespace morrowlake
