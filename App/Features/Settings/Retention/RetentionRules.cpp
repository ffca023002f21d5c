#include "App/Features/Settings/Retention/RetentionRules.hpp"

#include <algorithm>
#include <memory>

#include "App/Diagnostics/AppDiagnostics.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {

int64_t RetentionRules::storedWindow(const Settings& settings) {
    return settings.retention.rawRetentionDays.value_or(standardDays);
}

int64_t RetentionRules::overBudgetWindow(const Settings& settings) { return std::min(storedWindow(settings), overBudgetDays); }

int64_t RetentionRules::budgetMegabytes(const Settings& settings) {
    return settings.retention.budgetMegabytes.value_or(standardBudgetMegabytes);
}

std::string RetentionRules::budgetText(const Settings& settings) {
    return std::to_string(budgetMegabytes(settings)) + " MB";
}

std::string RetentionRules::date(Instant instant, bool withTime, const Calendar& calendar) {
    if (withTime) return AppDiagnostics::dateAndTime(instant, calendar);
    std::string text = calendar.formatStyled(instant, Calendar::Style::mediumStyle, Calendar::Style::none,
                                             Locale::current());
    return text.empty() ? calendar.format(instant, "yyyy-MM-dd") : text;
}

std::string RetentionRules::lastRunText(const MaintenanceStatus& status, const Calendar& calendar) {
    if (status.lastMaintenance) return date(status.lastMaintenance->ranAt, true, calendar);
    if (status.lastMaintenanceDay) {
        if (std::optional<Instant> day = LocalDay::date(*status.lastMaintenanceDay, calendar)) return date(*day, false, calendar);
    }
    return notYet;
}

std::string RetentionRules::purgedText(const MaintenanceStatus& status) {
    if (!status.lastMaintenance) return "\u2014";
    std::vector<std::string> days = status.lastMaintenance->purgedDays;
    if (days.empty()) return "none";
    std::sort(days.begin(), days.end());
    std::string joined;
    for (std::size_t index = 0; index < std::min<std::size_t>(3, days.size()); ++index) {
        if (index > 0) joined += ", ";
        joined += days[index];
    }
    if (days.size() <= 3) return joined;
    return std::to_string(days.size()) + ": " + joined + " +" + std::to_string(days.size() - 3);
}

std::string RetentionRules::vacuumText(const MaintenanceStatus& status, const std::optional<Instant>& lastVacuum,
                                       const Calendar& calendar) {
    if (status.lastMaintenance && status.lastMaintenance->ranFullVacuum)
        return date(status.lastMaintenance->ranAt, true, calendar);
    if (lastVacuum) return date(*lastVacuum, true, calendar);
    return notYet;
}

std::string RetentionRules::sizeText(const MaintenanceStatus& status, bool hasDatabase,
                                     const std::function<int64_t()>& measure, const Locale& locale) {
    if (status.lastMaintenance && status.lastMaintenance->dbSizeBytes > 0)
        return CountFormatting::fileSize(status.lastMaintenance->dbSizeBytes, locale);
    if (!hasDatabase) return "\u2014";
    const int64_t bytes = measure ? measure() : 0;
    if (bytes < 1) return "empty";
    return CountFormatting::fileSize(bytes, locale);
}

std::string RetentionRules::triggerText(MaintenanceReport::Trigger trigger) {
    switch (trigger.value) {
        case MaintenanceReport::Trigger::daily: return "automatic idle cleanup";
        case MaintenanceReport::Trigger::overBudget: return "the database going over budget";
        case MaintenanceReport::Trigger::manual: return "you";
    }
    return "you";
}

RetentionRules::Notice RetentionRules::overBudgetNotice(const Settings& settings, const MaintenanceStatus& status) {
    const int64_t stored = storedWindow(settings);
    const int64_t overBudget = overBudgetWindow(settings);
    if (status.lastMaintenance && status.lastMaintenance->overBudget) {
        if (overBudget < stored)
            return {Notice::Kind::warning, "Over budget: raw events are kept for " + std::to_string(overBudget) +
                                               " days instead of " + std::to_string(stored) + "."};
        return {Notice::Kind::warning, "Over budget: raw events are already kept for only " + std::to_string(stored) + " days."};
    }
    if (overBudget < stored)
        return {Notice::Kind::footnote, "Over budget, retention drops to " + std::to_string(overBudget) + " days automatically."};
    return {};
}

}  // namespace morrowlake
