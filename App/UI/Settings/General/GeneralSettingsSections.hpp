#pragma once

#include <QColorDialog>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <functional>

#include "App/Features/Settings/General/GeneralSettingsModel.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Settings/SettingsForm.hpp"

class QCheckBox;
class QLabel;

namespace morrowlake {

class GeneralPaneModel;
class SettingsFootnote;

using GeneralPaneState = GeneralSettingsModel<ThemeColor>;

// The General pane's "Startup" section: the launch toggle, the line under it and the button to
// the autostart folder. Nothing waits for approval here, so the clock line never shows unless
// `requiresApproval` says otherwise.
class StartupSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    StartupSettingsSection(GeneralPaneModel& model, GeneralPaneState& state, std::function<bool()> requiresApproval,
                           std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr);

    GeneralPaneModel& model;

    QCheckBox* toggle() const { return toggle_; }
    QWidget* approvalLine() const { return approval_; }
    SettingsFootnote* underToggle() const { return under_; }
    QPushButton* loginItemsButton() const { return button_; }

    // The folder "Login Items settings…" opens: the autostart folder, else its parent.
    static QUrl loginItemsFolder();

private:
    void show();

    GeneralPaneState& state_;
    std::function<bool()> requiresApproval_;
    QCheckBox* toggle_;
    QWidget* approval_;
    SettingsFootnote* under_;
    QPushButton* button_;
};

// The accent picker's button: a swatch of the colour it shows.
class AccentSwatch : public QPushButton {
    Q_OBJECT
public:
    explicit AccentSwatch(QWidget* parent = nullptr);

    const QColor& colour() const { return colour_; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// The "Appearance" section: the accent picker (a swatch opening a colour dialog that saves as the
// user picks), the intensity legend and the reset. No Dock exists here, so its switch is not shown.
class AppearanceSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    AppearanceSettingsSection(GeneralPaneModel& model, GeneralPaneState& state, QWidget* parent = nullptr);

    GeneralPaneModel& model;

    AccentSwatch* swatch() const { return swatch_; }
    QPushButton* resetButton() const { return reset_; }
    // The open picker; null until the swatch is first pressed.
    QColorDialog* picker() const { return picker_; }
    void openPicker();
    // The colour the accent binding reads.
    ThemeColor shownAccent() const;

private:
    // Sets the swatch, the picker and the reset from the model and the draft, reporting no pick.
    void show();

    GeneralPaneState& state_;
    AccentSwatch* swatch_;
    QPushButton* reset_;
    QPointer<QColorDialog> picker_;
};

// The "Setup" section: the setup sheet again, and whether setup was finished.
class SetupSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit SetupSettingsSection(GeneralPaneModel& model, QWidget* parent = nullptr);

    GeneralPaneModel& model;

    QPushButton* onboardingButton() const { return button_; }
    SettingsFootnote* footnote() const { return footnote_; }

private:
    QPushButton* button_;
    SettingsFootnote* footnote_;
};

// The "Status" section: the restart, what the application is doing and where its database lies.
class StatusSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit StatusSettingsSection(GeneralPaneModel& model, QWidget* parent = nullptr);

    GeneralPaneModel& model;

    QPushButton* restartButton() const { return restart_; }
    QLabel* status() const { return status_; }
    QLabel* databasePath() const { return database_; }

private:
    void show();

    QPushButton* restart_;
    QLabel* status_;
    QLabel* database_;
};

// The "Support" section, the snapshot's scroll target: the diagnostic report and what it is.
class SupportSettingsSection : public SettingsSection {
    Q_OBJECT
public:
    explicit SupportSettingsSection(GeneralPaneModel& model, QWidget* parent = nullptr);

    GeneralPaneModel& model;

    static QString footnoteText();

    QPushButton* reportButton() const { return report_; }

private:
    QPushButton* report_;
};

}  // namespace morrowlake
