#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "App/Features/Settings/Capture/CapturePaneRules.hpp"
#include "App/UI/Settings/SettingsForm.hpp"

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace morrowlake {

class CaptureStatusModel;
class ClaudeHookModel;
class SettingsFootnote;
class StoredSettings;

// Calls `show` whenever what the Capture pane reads changes: the settings or capture's status.
// Ends with `view`.
void observeCapture(QWidget* view, CaptureStatusModel& capture, StoredSettings& settings, std::function<void()> show);

// One line of text whose start gives way to an ellipsis when it does not fit, so a path's end
// stays readable; the whole text is its tooltip. Plain text.
class LeadingElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit LeadingElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One collector's line: its symbol and name, then its status words and at most one small button.
class CollectorRowView : public QWidget {
    Q_OBJECT
public:
    explicit CollectorRowView(CollectorKind kind, QWidget* parent = nullptr);

    const CollectorKind kind;
    void show(const CapturePaneRules::CollectorRow& row);

    QLabel* title() const { return title_; }
    QLabel* status() const { return status_; }
    bool isStatusSecondary() const { return secondary_; }
    // Hidden while the row offers nothing.
    QPushButton* button() const { return button_; }
    std::optional<CapturePaneRules::RowButton::Action> buttonAction() const { return action_; }

Q_SIGNALS:
    void pressed(morrowlake::CapturePaneRules::RowButton::Action action);

private:
    QLabel* title_;
    QLabel* status_;
    QPushButton* button_;
    bool secondary_ = false;
    std::optional<CapturePaneRules::RowButton::Action> action_;
};

// "Collectors": the record switch, the capture headline, one row per collector that has
// reported and the permissions footnote.
class CollectorsSection : public SettingsSection {
    Q_OBJECT
public:
    CollectorsSection(CaptureStatusModel& capture, StoredSettings& settings, std::function<void(CollectorKind)> grant,
                      QWidget* parent = nullptr);

    CaptureStatusModel& capture;
    StoredSettings& settings;

    QCheckBox* recordSwitch() const { return record_; }
    SettingsFootnote* headline() const { return headline_; }
    std::vector<CollectorRowView*> rows() const;
    CollectorRowView* row(CollectorKind kind) const;
    SettingsFootnote* permissionsFootnote() const { return permissions_; }

private:
    void show();

    std::function<void(CollectorKind)> grant_;
    QCheckBox* record_;
    SettingsFootnote* headline_;
    QVBoxLayout* rowsLayout_;
    std::map<CollectorKind, CollectorRowView*> rows_;
    SettingsFootnote* permissions_;
};

// "Window titles on this display": why window titles are not read, the running program's path
// and the ways back. Shown only while the window collector misses its permission.
class AccessibilityRecoverySection : public SettingsSection {
    Q_OBJECT
public:
    explicit AccessibilityRecoverySection(CaptureStatusModel& capture, QWidget* parent = nullptr);

    CaptureStatusModel& capture;

    QLabel* runningApp() const { return running_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* checkAgainButton() const { return check_; }
    QPushButton* restartButton() const { return restart_; }

private:
    QLabel* running_;
    QPushButton* reveal_;
    QPushButton* check_;
    QPushButton* restart_;
};

// "GNOME Shell extension": why GNOME needs our extension, its state with the one button that
// installs it or turns it on (pressing it is the consent), the step that remains and the last
// outcome. The pane shows it only in a GNOME session on Wayland. The installer works synchronously.
class GnomeExtensionSection : public SettingsSection {
    Q_OBJECT
public:
    GnomeExtensionSection(CaptureStatusModel& capture,
                          std::shared_ptr<platform::gnome::GnomeShellExtensionInstaller> installer,
                          QWidget* parent = nullptr);

    CaptureStatusModel& capture;

    QLabel* stateWords() const { return words_; }
    bool areStateWordsSecondary() const { return secondary_; }
    // Hidden while the extension runs.
    QPushButton* button() const { return button_; }
    // Hidden without an outcome.
    SettingsFootnote* message() const { return message_; }
    // Reads the extension's state again.
    void refresh();

private:
    void press();

    std::shared_ptr<platform::gnome::GnomeShellExtensionInstaller> installer_;
    platform::gnome::GnomeShellExtensionInstaller::State state_ =
        platform::gnome::GnomeShellExtensionInstaller::State::notInstalled;
    QLabel* words_;
    bool secondary_ = false;
    QPushButton* button_;
    SettingsFootnote* message_;
};

// "Local agents": the Codex switch and the Claude Code hook, its state, its buttons, the last
// outcome and the file it works on. The hook state is the pane's.
class LocalAgentsSection : public SettingsSection {
    Q_OBJECT
public:
    LocalAgentsSection(StoredSettings& settings, ClaudeHookModel& hook, const std::string& home,
                       QWidget* parent = nullptr);

    StoredSettings& settings;

    QCheckBox* codexSwitch() const { return codex_; }
    QLabel* hookWords() const { return words_; }
    bool areHookWordsSecondary() const { return secondary_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* removeButton() const { return remove_; }
    QLabel* statusSentence() const { return sentence_; }
    // Hidden without a message.
    SettingsFootnote* message() const { return message_; }
    QLabel* settingsFile() const { return file_; }

private:
    void show();

    ClaudeHookModel& hook_;
    QCheckBox* codex_;
    QLabel* words_;
    bool secondary_ = false;
    QPushButton* install_;
    QPushButton* remove_;
    QLabel* sentence_;
    SettingsFootnote* message_;
    QLabel* file_;
};

// One watched folder: its path, cut at the start when long, and its Remove.
class WatchedFolderRow : public QWidget {
    Q_OBJECT
public:
    WatchedFolderRow(const QString& folder, std::function<void()> onRemove, QWidget* parent = nullptr);

    LeadingElidedLabel* path() const { return path_; }
    QPushButton* removeButton() const { return remove_; }

private:
    LeadingElidedLabel* path_;
    QPushButton* remove_;
};

// "Watched folders": the stored roots, Add folder…, the restore note and the folders skipped
// for now because they change too fast.
class WatchedFoldersSection : public SettingsSection {
    Q_OBJECT
public:
    WatchedFoldersSection(CaptureStatusModel& capture, StoredSettings& settings, QWidget* parent = nullptr);

    CaptureStatusModel& capture;
    StoredSettings& settings;

    SettingsFootnote* emptyFootnote() const { return empty_; }
    std::vector<WatchedFolderRow*> rows() const;
    QPushButton* addButton() const { return add_; }
    SettingsFootnote* restoreFootnote() const { return restore_; }
    // Hidden while nothing is noisy.
    SettingsFootnote* noisyFootnote() const { return noisy_; }

private:
    void show();

    SettingsFootnote* empty_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    std::vector<std::string> shownRoots_;
    bool rowsBuilt_ = false;
    QPushButton* add_;
    SettingsFootnote* restore_;
    SettingsFootnote* noisy_;
};

// "Capture": the capture-off note, or the pause's deadline and Resume now, or the two pauses.
class CaptureControlSection : public SettingsSection {
    Q_OBJECT
public:
    CaptureControlSection(CaptureStatusModel& capture, StoredSettings& settings, QWidget* parent = nullptr);

    CaptureStatusModel& capture;
    StoredSettings& settings;

    CapturePaneRules::CaptureSection::Case shown() const { return shown_; }
    SettingsFootnote* offFootnote() const { return off_; }
    QWidget* pausedBox() const { return paused_; }
    QLabel* pausedUntil() const { return until_; }
    QPushButton* resumeButton() const { return resume_; }
    QWidget* pauseButtons() const { return pauses_; }
    QPushButton* pauseHourButton() const { return hour_; }
    QPushButton* pauseTomorrowButton() const { return tomorrow_; }

private:
    void show();

    CapturePaneRules::CaptureSection::Case shown_ = CapturePaneRules::CaptureSection::pauseButtons;
    SettingsFootnote* off_;
    QWidget* paused_;
    QLabel* until_;
    QPushButton* resume_;
    QWidget* pauses_;
    QPushButton* hour_;
    QPushButton* tomorrow_;
};

}  // namespace morrowlake
