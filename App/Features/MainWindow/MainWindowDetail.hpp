#pragma once

#include <string_view>
#include <vector>

#include "App/Features/MainWindow/MainWindowSection.hpp"

namespace morrowlake {

// What the main window's detail column shows: a failed start wins over either section. While
// the model is still starting the section shows as usual; the footer tells the starting state.
// A failure only a restart clears (an erase that stopped everything) leaves Settings in front,
// where the Privacy pane shows what the erase did and offers the restart.
enum class MainWindowDetail { startFailure, settings, activity };

constexpr MainWindowDetail mainWindowDetail(bool startFailed, bool requiresRelaunch, MainWindowSection section) {
    if (startFailed && !(requiresRelaunch && section == MainWindowSection::settings))
        return MainWindowDetail::startFailure;
    return section == MainWindowSection::settings ? MainWindowDetail::settings : MainWindowDetail::activity;
}

// The section a window restores from its stored raw value: only exactly "settings" opens
// Settings; any other text, other capitals and the empty text included, opens Activity.
constexpr MainWindowSection restoredSection(std::string_view stored) {
    return mainWindowSection(stored).value_or(MainWindowSection::activity);
}

// The ways out of a failed start, in the order the view shows them.
enum class StartFailureAction { restart, showSettingsFile, tryAgain, keepKeyInFile, createDiagnosticReport };

// "Restart Morrowlake", "Show settings file", "Try again", "Keep the key in a file",
// "Create diagnostic report…".
std::string_view title(StartFailureAction action);

// What keeping the key in a file means, shown under the buttons that offer it.
inline constexpr const char* keyFileExplanation =
    "The key is then kept in the file database.key in your data folder: anyone who can read your files "
    "can open the database.";

// A failure only a restart clears offers the restart; one for want of a keyring offers another
// try and beside it the key file; any other offers the settings file and another try. The
// diagnostic report comes last in all.
std::vector<StartFailureAction> startFailureActions(bool requiresRelaunch, bool offersKeyFile = false);

}  // namespace morrowlake
