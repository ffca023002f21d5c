#include "Core/Maintenance/MaintenanceReport.hpp"

#include <algorithm>

#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Settings/RetentionPolicyConfiguration.hpp"

namespace morrowlake {
namespace {

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (const std::string& piece : pieces) {
        if (!out.empty()) out += separator;
        out += piece;
    }
    return out;
}

// Counts are plain decimal integers, without grouping.
std::string number(int64_t value) { return std::to_string(value); }
std::string number(size_t value) { return std::to_string(value); }

}  // namespace

std::optional<MaintenanceReport::Trigger> MaintenanceReport::Trigger::fromRawValue(std::string_view raw) {
    for (Trigger trigger : allCases())
        if (trigger.rawValue() == raw) return trigger;
    return std::nullopt;
}

std::string_view MaintenanceReport::Trigger::rawValue() const {
    switch (value) {
        case daily: return "daily";
        case overBudget: return "over_budget";
        case manual: return "manual";
    }
    return "daily";
}

const std::array<MaintenanceReport::Trigger, 3>& MaintenanceReport::Trigger::allCases() {
    static constexpr std::array<Trigger, 3> cases{Trigger::daily, Trigger::overBudget, Trigger::manual};
    return cases;
}

std::string MaintenanceReport::summary(const Locale& locale) const {
    std::vector<std::string> pieces{CountFormatting::fileSize(dbSizeBytes, locale)};
    if (purgedDays.empty()) {
        pieces.emplace_back("nothing to purge");
    } else {
        std::string purged = "purged " + number(purgedDays.size()) + " day(s), " + number(deletedEvents) + " event(s)";
        if (deletedChanges > 0) purged += ", " + number(deletedChanges) + " change row(s)";
        if (deletedAgentWork > 0) purged += ", " + number(deletedAgentWork) + " agent interval(s)";
        pieces.push_back(std::move(purged));
    }
    if (!purgedWithoutDigest.empty()) pieces.push_back(number(purgedWithoutDigest.size()) + " without a digest");
    if (!statsDays.empty()) pieces.push_back("stats for " + number(statsDays.size()) + " day(s)");
    if (!placesDays.empty()) pieces.push_back("places for " + number(placesDays.size()) + " day(s)");
    if (!vanishedRoots.empty()) {
        pieces.push_back("dropped " + number(deletedVanishedRows) + " row(s) of " + number(vanishedRoots.size()) +
                         " folder(s) that are gone");
    }
    if (!transientDirectories.empty()) {
        pieces.push_back("swept " + number(deletedTransientRows) + " row(s) of " +
                         number(transientDirectories.size()) +
                         " worktree(s), throwaway container(s) and browser profile(s)");
    }
    if (ranFullVacuum) pieces.emplace_back("full VACUUM");
    if (overBudget) pieces.emplace_back("over budget");
    return joined(pieces, " \u00b7 ");
}

std::vector<std::string> MaintenanceReport::warnings(const Locale& locale) const {
    constexpr RetentionPolicyConfiguration standard = RetentionPolicyConfiguration::standard();
    std::vector<std::string> result;
    if (overBudget) {
        result.push_back("The database is over its " + CountFormatting::fileSize(standard.budgetBytes, locale) +
                         " budget; raw events are now kept for " + number(standard.rawRetentionDaysOverBudget) +
                         " days instead of " + number(standard.rawRetentionDays) + ".");
    }
    if (!purgedWithoutDigest.empty()) {
        std::vector<std::string> days = purgedWithoutDigest;
        std::sort(days.begin(), days.end());
        result.push_back("Purged after " + number(standard.maxRetentionDaysWithoutDigest) +
                         " days without everything derived from them: " + joined(days, ", ") + ".");
    }
    return result;
}

}  // namespace morrowlake
