#include "Core/Settings/AccessScope.hpp"

namespace morrowlake {

std::string_view AccessScopes::id(AccessScope scope) {
    switch (scope) {
    case AccessScope::places: return "place_names";
    case AccessScope::digests: return "digests";
    case AccessScope::stats: return "stats";
    case AccessScope::rawEvents: return "raw_events";
    }
    return "";
}

std::optional<AccessScope> AccessScopes::fromRawValue(std::string_view raw) {
    for (AccessScope scope : allCases) {
        if (id(scope) == raw) return scope;
    }
    return std::nullopt;
}

std::string_view AccessScopes::title(AccessScope scope) {
    switch (scope) {
    case AccessScope::places: return "Place names";
    case AccessScope::digests: return "Digests and threads";
    case AccessScope::stats: return "Daily statistics";
    case AccessScope::rawEvents: return "Raw events";
    }
    return "";
}

std::string_view AccessScopes::explanation(AccessScope scope) {
    switch (scope) {
    case AccessScope::places:
        return "What the folders, files, apps and sites are called. Off keeps the shape of the day and drops the names.";
    case AccessScope::digests:
        return "What each day was about: thread names, summaries, evidence quotes and weekly rollups.";
    case AccessScope::stats:
        return "Active minutes by hour, top apps, prompt and file counts \u2014 the numbers, not the titles.";
    case AccessScope::rawEvents:
        return "The breadcrumbs themselves: window titles, directories, when you prompted an agent \u2014 for as long as "
               "Settings \u203A Retention keeps them.";
    }
    return "";
}

}  // namespace morrowlake
