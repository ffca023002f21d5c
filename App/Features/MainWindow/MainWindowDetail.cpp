#include "App/Features/MainWindow/MainWindowDetail.hpp"

namespace morrowlake {

std::string_view title(StartFailureAction action) {
    switch (action) {
        case StartFailureAction::restart: return "Restart Morrowlake";
        case StartFailureAction::showSettingsFile: return "Show settings file";
        case StartFailureAction::tryAgain: return "Try again";
        case StartFailureAction::keepKeyInFile: return "Keep the key in a file";
        case StartFailureAction::createDiagnosticReport: return "Create diagnostic report\u2026";
    }
    return {};
}

std::vector<StartFailureAction> startFailureActions(bool requiresRelaunch, bool offersKeyFile) {
    if (requiresRelaunch) return {StartFailureAction::restart, StartFailureAction::createDiagnosticReport};
    // The settings file has nothing to do with a missing keyring, and the row has room for three.
    if (offersKeyFile)
        return {StartFailureAction::tryAgain, StartFailureAction::keepKeyInFile, StartFailureAction::createDiagnosticReport};
    return {StartFailureAction::showSettingsFile, StartFailureAction::tryAgain, StartFailureAction::createDiagnosticReport};
}

}  // namespace morrowlake
