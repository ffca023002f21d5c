#include "Core/Presentation/AccessConfirmation.hpp"


namespace morrowlake {

// On Linux the prompt is polkit's: it needs an authentication agent of the desktop.
const std::string AccessConfirmation::unavailable =
    "Agent access stays off: turning it on asks for your login password, and no polkit authentication agent "
    "could ask for it. Start your desktop's authentication agent and try again.";

std::string AccessConfirmation::unavailableFor(const ExternalAccessSettings& from, const ExternalAccessSettings& to) {
    constexpr const char* noAgent =
        " asks for your login password, and no polkit authentication agent could ask for it. Start your desktop's "
        "authentication agent and try again.";
    if (!from.enabled) return unavailable;
    const bool widened = (to.places && !from.places) || (to.digests && !from.digests) ||
                         (to.stats && !from.stats) || (to.rawEvents && !from.rawEvents);
    if (widened) return std::string("The scope stays off: letting connected tools read more") + noAgent;
    return std::string("Serving on 127.0.0.1 stays off: opening the local API to other programs") + noAgent;
}

std::optional<std::string> AccessConfirmation::reason(const ExternalAccessSettings& from,
                                                      const ExternalAccessSettings& to) {
    if (!to.enabled) return std::nullopt;
    if (!from.enabled) return "let other tools read your activity history";
    const bool widened = (to.places && !from.places) || (to.digests && !from.digests) ||
                         (to.stats && !from.stats) || (to.rawEvents && !from.rawEvents);
    if (widened) return "let connected tools read more of your activity history";
    if (to.httpEnabled && !from.httpEnabled) return std::string("open its local API to other programs on this computer");
    return std::nullopt;
}

const std::string AccessSwitchWording::copiedTitle = "Copied";
const std::string AccessSwitchWording::promptHelp =
    "Copies a prompt to paste into your AI agent. It tells the agent how to connect to Morrowlake.";

AccessSwitchWording::AccessSwitchWording(const ExternalAccessSettings& settings) : title("Agent access") {
    if (!settings.enabled) {
        detail =
            "Off. Turn on to let AI agents and other tools you connect read Morrowlake’s data. They can never "
            "change it. Choose what they read in Settings › Access.";
        return;
    }
    promptTitle = "Copy agent prompt";
    if (!settings.activeScopes().empty()) {
        caption = std::string("Connected tools may send it off your computer");
        detail = std::string(
            "On, read-only. Whatever you connect may send this data off your computer. Choose what they read in "
            "Settings › Access.");
    } else {
        caption = "Every scope is off; tools see nothing";
        detail = "On, but every scope in Settings › Access is off, so a connected tool sees nothing.";
    }
}

}  // namespace morrowlake
