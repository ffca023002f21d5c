#include "Core/Settings/ExternalAccessSettings.hpp"

#include <limits>

#include "Core/Settings/JSONFields.hpp"
#include "Core/Settings/SettingsDecodingError.hpp"

namespace morrowlake {

ExternalAccessSettings ExternalAccessSettings::allOff() {
    ExternalAccessSettings settings;
    settings.enabled = false;
    settings.places = false;
    settings.digests = false;
    settings.stats = false;
    settings.rawEvents = false;
    settings.httpEnabled = false;
    settings.httpPort = defaultHTTPPort;
    return settings;
}

bool ExternalAccessSettings::switchFor(AccessScope scope) const {
    switch (scope) {
    case AccessScope::places: return places;
    case AccessScope::digests: return digests;
    case AccessScope::stats: return stats;
    case AccessScope::rawEvents: return rawEvents;
    }
    return false;
}

std::vector<AccessScope> ExternalAccessSettings::activeScopes() const {
    std::vector<AccessScope> scopes;
    if (!enabled) return scopes;
    for (AccessScope scope : AccessScopes::allCases) {
        if (switchFor(scope)) scopes.push_back(scope);
    }
    return scopes;
}

std::vector<AccessScope> ExternalAccessSettings::withheldScopes() const {
    std::vector<AccessScope> scopes;
    for (AccessScope scope : AccessScopes::allCases) {
        if (!enabled || !switchFor(scope)) scopes.push_back(scope);
    }
    return scopes;
}

bool ExternalAccessSettings::isEnabledButEmpty() const {
    return enabled && !places && !digests && !stats && !rawEvents;
}

nlohmann::json ExternalAccessSettings::json() const {
    return nlohmann::json{{"enabled", enabled}, {"places", places},         {"digests", digests},
                          {"stats", stats},     {"rawEvents", rawEvents},   {"httpEnabled", httpEnabled},
                          {"httpPort", httpPort}};
}

ExternalAccessSettings ExternalAccessSettings::fromJSON(const nlohmann::json& value, const std::string& path) {
    const nlohmann::json& object = JSONFields::object(value, path);
    ExternalAccessSettings defaults;
    ExternalAccessSettings settings;
    settings.enabled = JSONFields::boolean(object, "enabled", defaults.enabled, path);
    settings.places = JSONFields::boolean(object, "places", defaults.places, path);
    settings.digests = JSONFields::boolean(object, "digests", defaults.digests, path);
    settings.stats = JSONFields::boolean(object, "stats", defaults.stats, path);
    settings.rawEvents = JSONFields::boolean(object, "rawEvents", defaults.rawEvents, path);
    settings.httpEnabled = JSONFields::boolean(object, "httpEnabled", defaults.httpEnabled, path);
    int64_t port = JSONFields::integer(object, "httpPort", defaults.httpPort, path);
    if (port < std::numeric_limits<int>::min() || port > std::numeric_limits<int>::max()) {
        throw SettingsDecodingError(path.empty() ? "httpPort" : path + ".httpPort", "is out of range");
    }
    settings.httpPort = static_cast<int>(port);
    return settings;
}

}  // namespace morrowlake
