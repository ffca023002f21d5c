#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Settings/AccessScope.hpp"

namespace morrowlake {

// The external-access consent: the master switch, the four scope switches and the loopback listener.
struct ExternalAccessSettings {
    static constexpr int defaultHTTPPort = 47615;

    bool enabled = false;
    bool places = true;
    bool digests = true;
    bool stats = true;
    bool rawEvents = true;
    bool httpEnabled = false;
    int httpPort = defaultHTTPPort;  // kept as stored; the listener and the pane clamp it

    bool operator==(const ExternalAccessSettings&) const = default;

    // Every switch off, port 47615: what a tool gets when no readable consent exists.
    static ExternalAccessSettings allOff();

    bool switchFor(AccessScope scope) const;
    bool allows(AccessScope scope) const { return enabled && switchFor(scope); }
    std::vector<AccessScope> activeScopes() const;
    std::vector<AccessScope> withheldScopes() const;
    bool isEnabledButEmpty() const;

    // The one codec of settings.json's "externalAccess" and the stored consent: the field
    // names as keys; an absent key takes its default; a wrong type throws SettingsDecodingError.
    nlohmann::json json() const;
    static ExternalAccessSettings fromJSON(const nlohmann::json& value, const std::string& path = "");
};

}  // namespace morrowlake
