#include "Core/Diagnostics/DiagnosticReportBuilder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "Core/CaptureRules/PathFilter.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Settings/AccessScope.hpp"

namespace morrowlake {
namespace {

using Section = DiagnosticReport::Section;

constexpr const char* dot = " \u00B7 ";
constexpr const char* dash = "\u2014";
constexpr const char* datePattern = "yyyy-MM-dd HH:mm";

const char* onOff(bool value) { return value ? "on" : "off"; }

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string paddedTo(const std::string& text, size_t width) {
    size_t characters = Trim::characterCount(text);
    return characters < width ? text + std::string(width - characters, ' ') : text;
}

int64_t valueOr0(const std::map<std::string, int64_t>& map, const std::string& key) {
    auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

std::optional<int64_t> valueIfAny(const std::map<std::string, int64_t>& map, const std::string& key) {
    auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

std::string formatted(Instant instant, const Calendar& calendar) { return calendar.format(instant, datePattern); }

std::string formattedUnixSeconds(std::optional<int64_t> seconds, const Calendar& calendar) {
    if (!seconds) return dash;
    std::optional<Instant> instant = instantIfRepresentable(*seconds);
    return instant ? formatted(*instant, calendar) : dash;
}

struct ListCount {
    const char* label;
    const std::vector<std::string>& current;
    const std::vector<std::string>& defaults;
};

std::vector<ListCount> exclusionLists(const Settings& settings) {
    return {
        {"apps", settings.ignoredBundleIDs, Defaults::ignoredBundleIDs()},
        {"websites", settings.ignoredDomains, Defaults::ignoredDomains()},
        {"keywords", settings.ignoredTitleKeywords, Defaults::ignoredTitleKeywords()},
        {"paths", settings.ignoredPaths, Defaults::ignoredPaths()},
        {"folder names", settings.ignoredDirectoryNames, Defaults::ignoredDirectoryNames()},
        {"file rules", settings.ignoredFileNames, Defaults::ignoredFileNames()},
    };
}

// Distinct entries of `list` that `other` lacks; exact, case-sensitive.
int64_t missingFrom(const std::vector<std::string>& list, const std::vector<std::string>& other) {
    std::set<std::string> distinct(list.begin(), list.end());
    std::set<std::string> in(other.begin(), other.end());
    return std::count_if(distinct.begin(), distinct.end(), [&](const std::string& entry) { return !in.count(entry); });
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const char* scopeLabel(AccessScope scope) {
    switch (scope) {
        case AccessScope::places: return "places";
        case AccessScope::digests: return "digests";
        case AccessScope::stats: return "stats";
        case AccessScope::rawEvents: return "raw events";
    }
    return "";
}

std::string externalAccessText(const ExternalAccessSettings& access) {
    if (!access.enabled) return "off";
    std::vector<std::string> granted;
    for (AccessScope scope : access.activeScopes()) granted.emplace_back(scopeLabel(scope));
    std::string http = access.httpEnabled ? "on, port " + std::to_string(access.httpPort) : "off";
    return std::string("on \u00B7 HTTP ") + http + dot + (granted.empty() ? "no scope" : joined(granted, ", "));
}

std::optional<mode_t> permissions(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

std::string octal(mode_t mode) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%o", static_cast<unsigned>(mode));
    return buffer;
}

std::optional<int64_t> fileSize(const std::filesystem::path& path) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return static_cast<int64_t>(std::min<uintmax_t>(size, INT64_MAX));
}

}  // namespace

DiagnosticReport DiagnosticReportBuilder::build(const DiagnosticInputs& inputs,
                                                const std::shared_ptr<Database>& database, const AppPaths& paths,
                                                const DiagnosticScrubber& scrubber, Instant now,
                                                const Calendar& calendar) {
    std::optional<DiagnosticDatabaseFacts> facts;
    std::optional<std::string> error;
    if (database) {
        try {
            facts = DiagnosticDatabaseFacts::load(*database, now, calendar);
        } catch (...) {
            std::exception_ptr failure = std::current_exception();
            Log::database().failure("Diagnostic database facts could not be read", failure);
            error = scrubber.scrub(describe(failure));
        }
    }

    std::vector<Section> sections;
    sections.push_back(app(inputs.app, inputs.state, scrubber));
    sections.push_back(mac(inputs.mac, now, calendar));
    for (const Section& extra : inputs.sections) {
        Section copy{extra.title, {}, {}};
        for (const DiagnosticReport::Row& row : extra.rows) copy.rows.push_back({row.label, scrubber.scrub(row.value)});
        for (const std::string& line : extra.lines) copy.lines.push_back(scrubber.scrub(line));
        sections.push_back(std::move(copy));
    }
    if (inputs.settings) sections.push_back(settings(*inputs.settings, inputs.hook, inputs.trackers));
    sections.push_back(DiagnosticReportBuilder::database(facts, error, paths));
    if (facts) sections.push_back(activity(*facts, paths, now));
    sections.push_back(maintenance(inputs.maintenance, facts, scrubber, calendar));
    sections.push_back(log(inputs.log, calendar));
    sections.push_back(crashes(inputs.crashes));

    std::string text = scrubber.scrubKnown(DiagnosticReport::render(sections, now, calendar));
    return DiagnosticReport{now, std::move(sections), std::move(text)};
}

Section DiagnosticReportBuilder::app(const DiagnosticInputs::App& app, const std::string& state,
                                     const DiagnosticScrubber& scrubber) {
    Section section{"App", {}, {}};
    section.rows = {
        // As AppVersion::display words it: the build number only where there is one.
        {"version", app.build.empty() ? app.version : app.version + " (" + app.build + ")"},
        {"bundle", app.bundleID},
        {"signature", app.signature},
        {"location", app.location},
        {"state", scrubber.scrub(state)},
    };
    if (app.runningFor) section.rows.push_back({"running for", DiagnosticFormat::duration(*app.runningFor)});
    return section;
}

Section DiagnosticReportBuilder::mac(const DiagnosticInputs::Mac& mac, Instant now, const Calendar& calendar) {
    std::string model = mac.model + dot + std::to_string(mac.cores) + " cores" + dot +
                        std::to_string(mac.memoryBytes >> 30) + " GB";
    return Section{"Computer",
                   {
                       {"system", mac.osVersion},
                       {"model", model},
                       {"time zone", DiagnosticFormat::utcOffset(DiagnosticFormat::offsetFromGMT(now, calendar))},
                       {"free disk", mac.freeDiskBytes ? DiagnosticFormat::bytes(*mac.freeDiskBytes) : "unknown"},
                       {"power", std::string("power saver ") + onOff(mac.lowPowerMode) + " \u00B7 thermal " +
                                     mac.thermalState},
                   },
                   {}};
}

Section DiagnosticReportBuilder::settings(const Settings& settings, const std::optional<ClaudeHookStatus>& hook,
                                          std::optional<int64_t> trackers) {
    return DiagnosticReportBuilder::settings(settings, hook, trackers, currentHomeDirectory(), processEnvironment());
}

Section DiagnosticReportBuilder::settings(const Settings& settings, const std::optional<ClaudeHookStatus>& hook,
                                          std::optional<int64_t> trackers, const std::string& home,
                                          const Environment& environment) {
    int64_t missing = 0;
    int64_t temporary = 0;
    for (const std::string& root : settings.roots) {
        std::error_code error;
        if (!std::filesystem::exists(PathText::expandingTilde(root, home), error)) ++missing;
        if (PathFilter::isTemporaryLocation(root, home, environment)) ++temporary;
    }

    std::vector<std::string> counts;
    std::vector<std::string> changed;
    for (const ListCount& list : exclusionLists(settings)) {
        counts.push_back(std::string(list.label) + " " + std::to_string(list.current.size()));
        int64_t added = missingFrom(list.current, list.defaults);
        int64_t removed = missingFrom(list.defaults, list.current);
        if (added + removed > 0) {
            changed.push_back(std::string(list.label) + " +" + std::to_string(added) + " \u2212" +
                              std::to_string(removed));
        }
    }

    std::string codex = onOff(settings.codexWatchingEnabled);
    if (settings.codexSessionsDirectory) codex += " \u00B7 custom sessions folder";
    std::string claude = settings.claudeHookInstalled ? "set up" : "not set up";
    if (hook) claude += dot + hookText(*hook);
    const RetentionOverrides& retention = settings.retention;
    std::string retentionText =
        std::to_string(retention.rawRetentionDays.value_or(Defaults::rawRetentionDays)) + " days raw" +
        (retention.rawRetentionDays ? "" : " (default)") + " \u00B7 budget " +
        std::to_string(retention.budgetMegabytes.value_or(250)) + " MB" +
        (retention.budgetMegabytes ? "" : " (default)");

    Section section{"Settings", {}, {}};
    section.rows = {
        {"capture", onOff(settings.captureEnabled)},
        {"folders", std::to_string(settings.roots.size()) + " chosen" + dot + std::to_string(missing) + " missing" +
                        dot + std::to_string(temporary) + " temporary"},
        {"exclusions", joined(counts, dot)},
        {"vs. defaults", changed.empty() ? "unchanged" : joined(changed, dot)},
        {"private windows", std::string(settings.ignorePrivateBrowsing ? "not recorded" : "recorded") + dot +
                                std::to_string(settings.extraPrivateMarkers.size()) + " extra marker(s)"},
        {"Codex", codex},
        {"Claude hook", claude},
        {"Wi-Fi names", onOff(settings.wifiTrackingEnabled)},
        {"microphone & camera", std::string(onOff(settings.deviceUsageEnabled)) + " \u00B7 keeps uses from " +
                                    std::to_string(settings.deviceUsageMinimumSeconds) + " s"},
        {"screen & sleep", onOff(settings.powerTrackingEnabled)},
        {"VPN names", onOff(settings.vpnTrackingEnabled)},
        {"retention", retentionText},
        {"updates", std::string("automatic checks ") + onOff(settings.checksForUpdatesAutomatically) +
                        " \u00B7 silent install " + onOff(settings.installsUpdatesSilently) + dot + "stable"},
        {"external access", externalAccessText(settings.externalAccess)},
        {"startup", std::string("launch at login ") + onOff(settings.launchAtLogin) + std::string(" \u00B7 taskbar icon ") +
                        onOff(settings.showDockIcon)},
        {"accent", equalsIgnoringASCIICase(settings.accentHex, Defaults::accentHex) ? "default" : "custom"},
        {"onboarding", settings.onboardingCompleted ? "completed" : "not finished"},
    };
    if (trackers) section.rows.push_back({"trackers", std::to_string(*trackers)});
    return section;
}

std::string DiagnosticReportBuilder::hookText(const ClaudeHookStatus& status) {
    switch (status.value) {
        case ClaudeHookStatus::installed: return "hook installed";
        case ClaudeHookStatus::installedElsewhere: return "hook points at another copy of the app";
        case ClaudeHookStatus::installedPartially:
            return "hook installed for some events, " + std::to_string(status.missing.size()) + " missing";
        case ClaudeHookStatus::settingsUnreadable: return "settings file unreadable";
        case ClaudeHookStatus::notInstalled: return "no Morrowlake hook";
    }
    return "no Morrowlake hook";
}

std::string DiagnosticReportBuilder::ownerOnly(const AppPaths& paths) {
    std::optional<mode_t> folder = permissions(paths.container());
    std::optional<mode_t> file = permissions(paths.databaseURL());
    if (!folder || !file) return "unknown";
    if (((*folder | *file) & 077) == 0) return "yes";
    return "no (folder " + octal(*folder) + ", database " + octal(*file) + ")";
}

Section DiagnosticReportBuilder::database(const std::optional<DiagnosticDatabaseFacts>& facts,
                                          const std::optional<std::string>& error, const AppPaths& paths) {
    if (!facts) return Section{"Database", {{"state", error ? "unreadable: " + *error : "not open"}}, {}};
    const DiagnosticDatabaseFacts& f = *facts;
    auto rows = [&](const char* table) { return valueOr0(f.rows, table); };
    auto count = [](int64_t value) { return DiagnosticFormat::count(value); };

    std::string autoVacuum;
    switch (f.autoVacuum) {
        case 0: autoVacuum = "none"; break;
        case 1: autoVacuum = "full"; break;
        case 2: autoVacuum = "incremental"; break;
        default: autoVacuum = std::to_string(f.autoVacuum);
    }

    // Largest first; equal counts by name, so the text is the same on every run.
    std::vector<std::pair<std::string, int64_t>> kinds(f.eventsByKind.begin(), f.eventsByKind.end());
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> events = {count(rows("events"))};
    for (const auto& [kind, n] : kinds) events.push_back(kind + " " + std::to_string(n));

    std::error_code ignored;
    bool backup = std::filesystem::exists(paths.preMigrationBackupURL(), ignored);
    int64_t legacy = 0;
    for (const std::string& table : DiagnosticDatabaseFacts::legacyTables()) legacy += valueOr0(f.rows, table);

    Section section{"Database", {}, {}};
    section.rows = {
        {"size", DiagnosticFormat::bytes(f.sizeBytes) + " (write-ahead log " + DiagnosticFormat::bytes(f.walBytes) +
                     ")"},
        {"pages", count(f.pageCount) + " \u00D7 " + std::to_string(f.pageSize / 1024) + " KB" + dot +
                      count(f.freePages) + " free"},
        {"journal", f.journalMode + " \u00B7 auto-vacuum " + autoVacuum},
        {"migrations", std::to_string(f.migrations.size()) + " \u00B7 latest " +
                           (f.migrations.empty() ? std::string("none") : f.migrations.back())},
        {"owner-only", ownerOnly(paths)},
        {"backup", backup ? "pre-migration backup present" : "none"},
        {"events", joined(events, dot)},
        {"changes", count(rows("changes"))},
        {"agent work", count(rows("agent_work")) + dot + std::to_string(f.openAgentWork) + " open"},
        {"day records", "stats " + count(f.daysWithStats) + " \u00B7 places " + count(rows("day_places")) +
                            " \u00B7 activity " + count(rows("activity_days"))},
        {"collector state", count(rows("collector_state")) + " key(s)"},
        {"access log", count(rows("access_log")) + " read(s)"},
        {"cleared periods", count(rows("history_erased"))},
        {"raw history from", f.oldestRawDay.value_or(dash)},
        {"activity from", f.oldestActivityDay.value_or(dash)},
    };
    if (legacy > 0) section.rows.push_back({"legacy records", count(legacy)});
    return section;
}

Section DiagnosticReportBuilder::activity(const DiagnosticDatabaseFacts& facts, const AppPaths& paths, Instant now) {
    auto age = [&](const char* key) { return DiagnosticFormat::age(valueIfAny(facts.latest, key), now); };
    Section section{"Recent activity", {}, {}};
    section.rows = {
        {"last window", age("window")},
        {"last session", age("session")},
        {"last file change", age("changes")},
        {"last prompt", age("prompt")},
        {"last agent work", age("agent_work")},
        {"last Wi-Fi", age("wifi")},
        {"last microphone/camera use", age("device")},
        {"last screen/sleep", age("power")},
        {"last VPN", age("vpn")},
        {"heartbeat", DiagnosticFormat::age(facts.heartbeat, now)},
        {"today", "events " + std::to_string(valueOr0(facts.today, "events")) + " \u00B7 changes " +
                      std::to_string(valueOr0(facts.today, "changes")) + " \u00B7 agent intervals " +
                      std::to_string(valueOr0(facts.today, "agent_work"))},
    };
    if (std::optional<int64_t> size = fileSize(paths.claudeInboxURL())) {
        __int128 waiting = static_cast<__int128>(*size) - facts.claudeInboxOffset.value_or(0);
        int64_t bytes = static_cast<int64_t>(std::clamp<__int128>(waiting, 0, INT64_MAX));
        section.rows.push_back({"Claude inbox", DiagnosticFormat::bytes(bytes) + " waiting"});
    }
    return section;
}

Section DiagnosticReportBuilder::maintenance(const std::optional<MaintenanceStatus>& status,
                                             const std::optional<DiagnosticDatabaseFacts>& facts,
                                             const DiagnosticScrubber& scrubber, const Calendar& calendar) {
    Section section{"Maintenance", {}, {}};
    if (status) {
        std::string lastPass = "none since launch";
        size_t warnings = 0;
        if (const std::optional<MaintenanceReport>& report = status->lastMaintenance) {
            lastPass = formatted(report->ranAt, calendar) + dot + std::string(report->trigger.rawValue()) + dot +
                       scrubber.scrub(report->summary());
            // The summary already ends in "over budget" for such a pass; saying it twice helps no one.
            warnings = report->warnings().size();
        }
        section.rows = {
            {"last pass", lastPass},
            {"running", status->isRunning ? "yes" : "no"},
            {"next automatic",
             status->nextAutomaticRun ? formatted(*status->nextAutomaticRun, calendar) : std::string("when the computer is next idle")},
            {"last error", status->lastError ? scrubber.scrub(*status->lastError) : dash},
            {"warnings", std::to_string(warnings)},
        };
    }
    std::optional<std::string> lastDay = facts ? facts->maintenanceLastDay : std::nullopt;
    section.rows.push_back({"last day done", lastDay.value_or(dash)});
    section.rows.push_back({"last vacuum", formattedUnixSeconds(facts ? facts->lastVacuum : std::nullopt, calendar)});
    return section;
}

Section DiagnosticReportBuilder::log(const std::optional<std::vector<DiagnosticLog::Entry>>& entries,
                                     const Calendar& calendar) {
    Section section{"Recent log", {}, {}};
    if (!entries) {
        section.lines = {"Only the app can read its own log; create the report there."};
        return section;
    }
    if (entries->empty()) {
        section.lines = {"No notices or errors since launch."};
        return section;
    }
    const std::string heading =
        "Notices and errors since launch, newest last. A value the code did not mark public reads ";
    section.lines = {heading + DiagnosticLog::redacted + ".", ""};
    size_t width = 0;
    for (const DiagnosticLog::Entry& entry : *entries) width = std::max(width, Trim::characterCount(entry.category));
    width = std::min(width, logCategoryWidth);
    for (const DiagnosticLog::Entry& entry : *entries) {
        section.lines.push_back(calendar.format(entry.date, "MM-dd HH:mm:ss") + "  " +
                                paddedTo(DiagnosticLog::rawValue(entry.level), 6) + "  " +
                                paddedTo(entry.category, width) + "  " + entry.message);
    }
    return section;
}

Section DiagnosticReportBuilder::crashes(const std::optional<std::vector<CrashReportSummary>>& summaries) {
    Section section{"Crash reports (last " + std::to_string(DiagnosticInputs::crashWindowDays) + " days)", {}, {}};
    if (!summaries) {
        section.lines = {"Not available on this system."};
    } else if (summaries->empty()) {
        section.lines = {"None."};
    } else {
        for (size_t i = 0; i < summaries->size(); ++i) {
            if (i > 0) section.lines.emplace_back();
            for (std::string& line : (*summaries)[i].lines()) section.lines.push_back(std::move(line));
        }
    }
    return section;
}

}  // namespace morrowlake
