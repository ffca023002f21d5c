#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Diagnostics/DiagnosticDatabaseFacts.hpp"
#include "Core/Diagnostics/DiagnosticInputs.hpp"
#include "Core/Diagnostics/DiagnosticReport.hpp"
#include "Core/Diagnostics/DiagnosticScrubber.hpp"

namespace morrowlake {

// Turns the inputs and the database facts into the finished report: nine sections in a fixed
// order with fixed wordings, rendered, then one pass of the known-value rules over the text.
// Stateless; blocks while the facts are read.
struct DiagnosticReportBuilder {
    // Never throws: a failed facts load is reported in the Database section.
    static DiagnosticReport build(const DiagnosticInputs& inputs, const std::shared_ptr<Database>& database,
                                  const AppPaths& paths, const DiagnosticScrubber& scrubber, Instant now,
                                  const Calendar& calendar = Calendar::current());

    static DiagnosticReport::Section app(const DiagnosticInputs::App& app, const std::string& state,
                                         const DiagnosticScrubber& scrubber);
    static DiagnosticReport::Section mac(const DiagnosticInputs::Mac& mac, Instant now, const Calendar& calendar);
    // `home` and `environment` decide which folders count as temporary.
    static DiagnosticReport::Section settings(const Settings& settings, const std::optional<ClaudeHookStatus>& hook,
                                              std::optional<int64_t> trackers);
    static DiagnosticReport::Section settings(const Settings& settings, const std::optional<ClaudeHookStatus>& hook,
                                              std::optional<int64_t> trackers, const std::string& home,
                                              const Environment& environment);
    static DiagnosticReport::Section database(const std::optional<DiagnosticDatabaseFacts>& facts,
                                              const std::optional<std::string>& error, const AppPaths& paths);
    static DiagnosticReport::Section activity(const DiagnosticDatabaseFacts& facts, const AppPaths& paths, Instant now);
    static DiagnosticReport::Section maintenance(const std::optional<MaintenanceStatus>& status,
                                                 const std::optional<DiagnosticDatabaseFacts>& facts,
                                                 const DiagnosticScrubber& scrubber,
                                                 const Calendar& calendar = Calendar::current());
    static DiagnosticReport::Section log(const std::optional<std::vector<DiagnosticLog::Entry>>& entries,
                                         const Calendar& calendar = Calendar::current());
    // Absent summaries: this system keeps no crash reports.
    static DiagnosticReport::Section crashes(const std::optional<std::vector<CrashReportSummary>>& summaries);
    static std::string hookText(const ClaudeHookStatus& status);

    // "yes", "no (folder 755, database 644)" or "unknown".
    static std::string ownerOnly(const AppPaths& paths);

    static constexpr size_t logCategoryWidth = 12;
};

}  // namespace morrowlake
