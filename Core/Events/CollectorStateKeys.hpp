#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// The catalogue of keys of table `collector_state`. Keys owned by the collectors
// library ("capture.paused_until", "file.noisy") are declared there.
struct CollectorStateKeys {
    static constexpr const char* sessionHeartbeat = "session.heartbeat";
    static constexpr const char* codexReingest = "codex.reingest.v2";
    static constexpr const char* retentionLastVacuum = "retention.last_vacuum";
    static constexpr const char* retentionWarning = "retention.warning";
    static constexpr const char* claudeInboxOffset = "claude.inbox_offset";
    static constexpr const char* lastSummarization = "summarizer.last_run";  // reserved
    static constexpr const char* maintenanceLastDay = "maintenance.last_day";
    static constexpr const char* fileVanishedRoots = "file.vanished_roots";

    static std::string collectorStatus(std::string_view kind) { return "collector.status." + std::string(kind); }
    static std::string codexFile(std::string_view relativePath) { return "codex.file." + std::string(relativePath); }
    static std::string codexSeeded(std::string_view folder) { return "codex.seeded." + std::string(folder); }
};

}  // namespace morrowlake
