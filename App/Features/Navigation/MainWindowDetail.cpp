#include "App/Features/Navigation/MainWindowDetail.hpp"

namespace morrowlake {

std::string_view title(StartFailureAction action) {
    switch (action) {
        case StartFailureAction::restart: return "Restart Morrowlake";
        case StartFailureAction::showSettingsFile: return "Show settings file";
        case StartFailureAction::tryAgain: return "Try again";
        case StartFailureAction::createDiagnosticReport: return "Create diagnostic report\u2026";
    }
    return {};
}

std::vector<StartFailureAction> startFailureActions(bool requiresRelaunch) {
    if (requiresRelaunch) return {StartFailureAction::restart, StartFailureAction::createDiagnosticReport};
    return {StartFailureAction::showSettingsFile, StartFailureAction::tryAgain, StartFailureAction::createDiagnosticReport};
}

}  // namespace morrowlake
