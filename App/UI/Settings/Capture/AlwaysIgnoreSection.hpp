#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "App/Features/Settings/Capture/AlwaysIgnoreRules.hpp"
#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Settings/Capture/IgnoreAppList.hpp"
#include "App/UI/Settings/SettingsForm.hpp"

class QCheckBox;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace morrowlake {

class CaptureStatusModel;
class IgnorePathList;
class IgnoreTextList;
class IgnoreRow;
class SettingsFootnote;
class StoredSettings;

// The Capture pane's "Exclude from capture": private browsing, the apps, websites and folders
// never recorded, the older saved exclusions, and the reset. Every change is saved through the
// stored settings, which restart capture with it; after an addition it offers to remove what the
// new rule matches from the last 14 days, through capture's model. Its state and rules are
// `AlwaysIgnoreRules`.
class AlwaysIgnoreSection : public SettingsSection {
    Q_OBJECT
public:
    static constexpr const char* title = "Exclude from capture";

    // The installed apps and the choosers are the live ones.
    AlwaysIgnoreSection(StoredSettings& settings, CaptureStatusModel& capture, QWidget* parent = nullptr);
    AlwaysIgnoreSection(StoredSettings& settings, CaptureStatusModel& capture, IgnoreAppList::Services services,
                        std::string home = {}, QWidget* parent = nullptr);

    StoredSettings& settings;

    AlwaysIgnoreRules& rules() const { return *rules_; }

    // The section's operations (the rules' own, here for the views that call them).
    void add(const std::vector<std::string>& entries, const std::string& noun, AlwaysIgnoreRules::Change change);
    void update(std::function<void(Settings&)> change);
    void redact();
    std::string redactionExplanation() const { return rules_->redactionExplanation(); }

    QWidget* privateBrowsing() const { return privateBrowsing_; }
    QCheckBox* privateBrowsingSwitch() const { return privateSwitch_; }
    IgnoreAppList* apps() const { return apps_; }
    IgnoreTextList* websites() const { return websites_; }
    IgnorePathList* paths() const { return paths_; }
    // "Other saved exclusions"; hidden while it would list nothing.
    QWidget* legacyRules() const { return legacyRules_; }
    QToolButton* legacyToggle() const { return legacyToggle_; }
    std::vector<IgnoreRow*> legacyRows() const;
    QWidget* footer() const { return footer_; }
    SettingsFootnote* redactionFootnote() const { return redactionFootnote_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* resetButton() const { return reset_; }
    QWidget* spinner() const { return spinner_; }
    // The open confirmation dialogs, none while closed.
    Confirmation* redactionOffer() const { return offer_.data(); }
    Confirmation* resetConfirmation() const { return resetDialog_.data(); }

private:
    void build(const IgnoreAppList::Services& services, const std::string& home);
    QWidget* makeLegacyRules();
    QWidget* makeFooter();
    // From the stored settings: the editors' entries, the older exclusions, the reset's guard.
    void showSettings();
    // From the rules: the outcome line, the retry, the spinner and the two dialogs.
    void showState();
    void showOffer();
    void showResetConfirmation();

    AlwaysIgnoreRules* rules_;
    QWidget* privateBrowsing_ = nullptr;
    QCheckBox* privateSwitch_ = nullptr;
    IgnoreAppList* apps_ = nullptr;
    IgnoreTextList* websites_ = nullptr;
    IgnorePathList* paths_ = nullptr;
    QWidget* legacyRules_ = nullptr;
    QToolButton* legacyToggle_ = nullptr;
    QWidget* legacyBox_ = nullptr;
    QVBoxLayout* legacyLayout_ = nullptr;
    std::vector<std::string> legacyShown_;
    bool legacyBuilt_ = false;
    QWidget* footer_ = nullptr;
    SettingsFootnote* redactionFootnote_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* reset_ = nullptr;
    QWidget* spinner_ = nullptr;
    QPointer<Confirmation> offer_;
    QPointer<Confirmation> resetDialog_;
};

}  // namespace morrowlake
