#include "Access/AccessQueries.hpp"

#include <algorithm>

#include "Access/AccessDayKey.hpp"
#include "Access/AccessError.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Places/TodayChanges.hpp"

namespace morrowlake {

AccessQueries::AccessQueries(std::shared_ptr<Database> database, ExternalAccessSettings access,
                             std::shared_ptr<const Clock> clock, Calendar calendar, RootAvailability availableRoots)
    : AccessQueries(std::move(database), std::make_shared<AccessSettingsBox>(access, false), std::move(clock),
                    std::move(calendar), std::move(availableRoots)) {}

AccessQueries::AccessQueries(std::shared_ptr<Database> database, std::shared_ptr<AccessSettingsBox> settings,
                             std::shared_ptr<const Clock> clock, Calendar calendar, RootAvailability availableRoots,
                             std::shared_ptr<DerivedDays> derived)
    : settings_(std::move(settings)), database_(std::move(database)),
      derived_(std::move(derived)),
      today_(std::make_shared<TodayChangesKeeper>()), clock_(std::move(clock)),
      calendar_(std::move(calendar)), availableRoots_(std::move(availableRoots)),
      overviewCache_(std::make_shared<OverviewCache>()) {
    overviewCache_->versionSource = database_->writer();
    if (!derived_) derived_ = std::make_shared<DerivedDays>(DerivedDays::StoredResults{database_, clock_, calendar_, availableRoots_});
}

void AccessQueries::watchWritesThrough(std::shared_ptr<DatabasePool> pool) {
    std::lock_guard guard(overviewCache_->lock);
    overviewCache_->versionSource = std::move(pool);
    overviewCache_->last.reset();
}

ExternalAccessSettings AccessQueries::access() const { return settings_->access(); }

std::vector<std::string> AccessQueries::omitted(std::initializer_list<AccessScope> scopes) const {
    std::vector<std::string> names;
    for (AccessScope scope : scopes) {
        if (!access().allows(scope)) names.emplace_back(AccessScopes::id(scope));
    }
    return names;
}

std::vector<std::string> AccessQueries::omitted(const ExternalAccessSettings& consent,
                                                std::initializer_list<AccessScope> scopes) {
    std::vector<std::string> names;
    for (AccessScope scope : scopes) {
        if (!consent.allows(scope)) names.emplace_back(AccessScopes::id(scope));
    }
    return names;
}

ExternalAccessSettings AccessQueries::gate() const {
    settings_->reloadIfChanged();
    ExternalAccessSettings consent = settings_->access();
    if (!consent.enabled) throw AccessError::disabled();
    return consent;
}

void AccessQueries::requireScope(const ExternalAccessSettings& consent, AccessScope scope) {
    if (!consent.allows(scope)) throw AccessError::scopeOff(scope);
}

int64_t AccessQueries::pageSize(std::optional<int64_t> limit, int64_t defaultSize, int64_t maximum) {
    if (!limit) return defaultSize;
    return std::clamp<int64_t>(*limit, 1, maximum);
}

std::pair<std::string, std::string> AccessQueries::dayRange(const std::optional<std::string>& from,
                                                            const std::optional<std::string>& to,
                                                            int defaultDays) const {
    return AccessDayKey::range(from, to, defaultDays, clock_->now(), calendar_);
}

std::string AccessQueries::validateDay(std::string_view date) const {
    return AccessDayKey::validate(date, "date", calendar_);
}

LocalDay::Range AccessQueries::localRange(const std::string& from, const std::string& to) const {
    std::optional<LocalDay::Range> first = LocalDay::range(from, calendar_), last = LocalDay::range(to, calendar_);
    if (!first || !last) {
        throw AccessError::badArgument("Could not resolve " + from + "…" + to + " into a local range.");
    }
    return LocalDay::Range{first->start, last->end};
}

}  // namespace morrowlake
