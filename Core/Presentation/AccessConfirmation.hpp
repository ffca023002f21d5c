#pragma once

#include <optional>
#include <string>

#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

// When a change of agent access must be confirmed by the user, and why.
struct AccessConfirmation {
    // The phrase handed to the authentication prompt; absent when the change needs none.
    static std::optional<std::string> reason(const ExternalAccessSettings& from, const ExternalAccessSettings& to);
    // The failure when turning access on needs a confirmation but nobody can ask for it.
    static const std::string unavailable;
    // The failure of the change from `from` to `to` when nobody can ask for its confirmation:
    // it names what stays off (access, the wider scopes, serving on 127.0.0.1).
    static std::string unavailableFor(const ExternalAccessSettings& from, const ExternalAccessSettings& to);
};

// Title, button and captions of the agent-access switch.
struct AccessSwitchWording {
    std::string title;
    std::optional<std::string> promptTitle;
    std::optional<std::string> caption;
    std::string detail;

    explicit AccessSwitchWording(const ExternalAccessSettings& settings);

    static const std::string copiedTitle;
    static const std::string promptHelp;

    bool operator==(const AccessSwitchWording&) const = default;
};

}  // namespace morrowlake
