#pragma once

#include <string>

#include "App/UI/Settings/SettingsForm.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace morrowlake {

class MessageLine;
class UpdatePaneModel;
class SettingsFootnote;

// The Updates pane's "Updates" section: the two switches, "Check now" with the last check, and
// the explanation or the maintenance footnote.
class UpdatesSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit UpdatesSettingsSection(UpdatePaneModel& model, QWidget* parent = nullptr);

    QCheckBox* automatic;
    QCheckBox* silent;
    QPushButton* checkNow;
    QLabel* lastCheck;
    // Its symbol and text, in the accent while an install is held and secondary once the updater
    // stopped; hidden while there is nothing to explain.
    MessageLine* explanation;
    SettingsFootnote* maintenanceFootnote;
};

// The "This build" section: the version, the feed address when there is one, and a footnote.
class BuildSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit BuildSettingsSection(QWidget* parent = nullptr);

    QLabel* version;
    // Hidden without a feed address.
    QWidget* appcast;
    QLabel* appcastValue;
};

// The Updates pane. It keeps no state: everything follows its model's settings and updater
// box, which it refreshes when it comes on screen. On this system the updater never runs, so
// every control stays disabled.
class UpdateSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    explicit UpdateSettingsPane(UpdatePaneModel& model, QWidget* parent = nullptr);

    UpdatePaneModel& model;

    bool isLive() const;
    std::string version() const;
    std::string lastCheckText() const;

    UpdatesSettingsSection* updates() const { return static_cast<UpdatesSettingsSection*>(sections()[0]); }
    BuildSettingsSection* build() const { return static_cast<BuildSettingsSection*>(sections()[1]); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showModel();

    bool shownOnce_ = false;
};

}  // namespace morrowlake
