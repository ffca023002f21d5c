#pragma once

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/MainThread.hpp"
#include "App/UI/Settings/General/GeneralSettingsSections.hpp"
#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

class GeneralPaneModel;

// The General pane: start at login, the accent colour, setup again, what the application is doing
// and its restart, and the diagnostic report, in five sections. Its local state starts afresh each
// time the pane is made; a colour still waiting for its save when the pane goes is saved then.
class GeneralSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    // What the pane reaches outside the model; tests put their own.
    struct Options {
        // The accent's delayed save and the snapshot's scroll; empty: the main loop's.
        MainThread::Scheduler timer;
        // The snapshot's scroll target; the process's MORROWLAKE_SNAPSHOT_SCROLL unless given.
        std::optional<std::string> snapshotAnchor = GeneralSettings::snapshotAnchor();
        // Whether the login item waits for the user's approval; empty: never (an autostart
        // entry asks for none).
        std::function<bool()> loginItemRequiresApproval;
        // Opens the autostart folder; empty: the desktop's file manager.
        std::function<void(const QUrl&)> openURL;
    };

    explicit GeneralSettingsPane(GeneralPaneModel& model, QWidget* parent = nullptr);
    GeneralSettingsPane(GeneralPaneModel& model, Options options, QWidget* parent = nullptr);
    ~GeneralSettingsPane() override;

    GeneralPaneModel& model;

    GeneralPaneState& state() const { return *state_; }
    StartupSettingsSection* startup() const;
    AppearanceSettingsSection* appearance() const;
    SetupSettingsSection* setup() const;
    StatusSettingsSection* status() const;
    SupportSettingsSection* support() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    GeneralSettingsPane(GeneralPaneModel& model, Options options, std::shared_ptr<GeneralPaneState> state, QWidget* parent);
    // Scrolls so that the bottom of the Support section is in view.
    void scrollToSupport();

    Options options_;
    std::shared_ptr<GeneralPaneState> state_;
    bool shownOnce_ = false;
};

}  // namespace morrowlake
