#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "App/Features/Settings/PermissionPolling.hpp"
#include "App/Features/Settings/SettingsPane.hpp"
#include "App/Features/Settings/SettingsWindowModel.hpp"

class QTabBar;
class QVBoxLayout;

namespace morrowlake {

class MessageLine;
class WrapLabel;

// The Settings section of the main window: the row of pane tabs, the error line of the last
// failed settings change, and the selected pane. The selection is the navigator's, so every
// route to a pane and the tabs agree, and it outlives the view. While the view is on screen and
// one of the application's windows is visible its polling re-reads the permission snapshot.
// Main thread only.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // What the permission polling calls; empty calls go to the model. Tests put their own.
    using Polling = PermissionPolling::Services;
    // Makes the view of a pane over its own model, afresh whenever it is selected.
    using PaneFactory = std::function<QWidget*(SettingsPane)>;

    SettingsView(SettingsWindowModel& model, PaneFactory panes, QWidget* parent = nullptr);
    SettingsView(SettingsWindowModel& model, Polling polling, PaneFactory panes, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsWindowModel& model;

    // The pane binding: the navigator's pane; a write stores only a different pane.
    SettingsPane pane() const;
    void setPane(SettingsPane pane);

    QTabBar* tabs() const { return tabs_; }
    MessageLine* errorLine() const { return error_; }
    QWidget* shownPane() const { return shown_; }
    // What the view starts the model and polls with; a pane inside starts the model the same way.
    const Polling& polling() const { return polling_.services(); }
    bool isPolling() const { return polling_.isPolling(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showSelectedPane();
    void showError();

    PermissionPolling polling_;
    PaneFactory panes_;
    QTabBar* tabs_;
    MessageLine* error_;
    QVBoxLayout* paneSlot_;
    QWidget* shown_ = nullptr;
    SettingsPane shownPane_ = SettingsPane::general;
};

}  // namespace morrowlake
