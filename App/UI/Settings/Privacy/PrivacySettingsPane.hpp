#pragma once

#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"
#include "App/Features/Settings/Privacy/ExportModel.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Settings/SettingsForm.hpp"
#include "Core/Maintenance/EraseEverything.hpp"

class QPushButton;

namespace morrowlake {

class ClearHistoryMenu;
class PrivacyPaneModel;
class ExportControls;
class SettingsFootnote;

// The Privacy pane: what is kept and where, its own export, clearing history, and erasing
// everything after a dialog that lists what exists, followed by a restart. It keeps only view
// state; the erase runs to its end when the pane goes.
// The line on a database key kept in a file, shown while it is.
inline constexpr const char* keyFileFootnote =
    "The database key is kept in the file database.key in your data folder, since your desktop had no keyring: "
    "anyone who can read your files can open the database.";

class PrivacySettingsPane : public SettingsForm {
    Q_OBJECT
public:
    struct Options {
        // The hook whose entries the dialog names; none: the user's Claude Code settings.
        std::optional<ClaudeHookInstaller> hookInstaller;
        // The export's save dialog; empty: the modal one.
        ExportModel::SavePanel savePanel;
    };

    static constexpr const char* metadataFootnote =
        "Local metadata: app and window titles, website addresses, document paths, the names and paths of files and "
        "folders in your watched folders, the folders your local agents worked in and when you prompted them (never "
        "what you wrote), and which apps used the microphone or camera or kept the screen on or the computer awake. "
        "If you turn them on, also the names of the Wi-Fi networks and VPNs this computer used.";
    static constexpr const char* eraseFootnote =
        "Deletes the database, the inbox and your settings, removes the Claude Code hook entries (and the backup "
        "Morrowlake kept of that file) and the local API token, and restarts Morrowlake.";

    // `clearHistory`: the clearing control its owner made; the pane takes it.
    PrivacySettingsPane(PrivacyPaneModel& model, ClearHistoryMenu* clearHistory, QWidget* parent = nullptr);
    PrivacySettingsPane(PrivacyPaneModel& model, ClearHistoryMenu* clearHistory, Options options,
                        QWidget* parent = nullptr);
    ~PrivacySettingsPane() override;

    PrivacyPaneModel& model;

    // View state, made with the pane.
    const std::shared_ptr<ExportModel> exportSession;
    bool confirmsErase = false;
    std::optional<std::string> eraseMessage;
    std::vector<EraseEverything::Item> eraseItems;
    ClaudeHookModel hookState;

    // The confirmation's message from the items, the hook read when the pane was made and the
    // token (the access box's or, asked at the press, the keyring's).
    std::string eraseDescription() const;
    // "Erase everything…": takes the items on disk, asks the keyring for a token, then confirms.
    void askToErase();
    // "Erase and restart": the model's erase; its text lands here while the pane lives.
    MainTask<void> erase();

    ExportControls* exportControls() const { return export_; }
    ClearHistoryMenu* clearHistory() const { return clear_; }
    QPushButton* eraseButton() const { return erase_; }
    QPushButton* restartButton() const { return restart_; }
    SettingsFootnote* eraseMessageLine() const { return message_; }
    Confirmation* eraseDialog() const { return dialog_.data(); }

private:
    static MainTask<void> eraseFor(QPointer<PrivacySettingsPane> pane, const PrivacyPaneModel* model);
    void presentDialog();
    void redraw();

    Options options_;
    bool keyringToken_ = false;
    ExportControls* export_ = nullptr;
    ClearHistoryMenu* clear_ = nullptr;
    QPushButton* erase_ = nullptr;
    SettingsFootnote* message_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPointer<Confirmation> dialog_;
};

}  // namespace morrowlake
