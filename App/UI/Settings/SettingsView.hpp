#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "App/Features/Settings/SettingsPane.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/KeyedTask.hpp"

class QTabBar;
class QVBoxLayout;

namespace morrowlake {

class AppModel;
class MessageLine;
class WrapLabel;

// The Settings section of the main window: the row of pane tabs, the error line of the last
// failed settings change, and the selected pane. The selection is the navigator's, so every
// route to a pane and the tabs agree, and it outlives the view. While the view is on screen and
// one of the application's windows is visible it re-reads the permission snapshot every two
// seconds, so a grant made elsewhere shows without a manual refresh. Main thread only.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // What the permission polling calls; empty calls go to the model. Tests put their own.
    struct Polling {
        std::chrono::milliseconds interval{2000};
        std::function<MainTask<void>()> bootstrap;
        std::function<MainTask<void>()> refreshPermissionsIfChanged;
    };
    // Makes the view of a pane, afresh whenever it is selected.
    using PaneFactory = std::function<QWidget*(SettingsPane, AppModel&)>;

    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    SettingsView(AppModel& model, Polling polling, PaneFactory panes, QWidget* parent = nullptr);
    ~SettingsView() override;

    AppModel& model;

    // The pane binding: the navigator's pane; a write stores only a different pane.
    SettingsPane pane() const;
    void setPane(SettingsPane pane);

    // Each pane's own view.
    static QWidget* makePane(SettingsPane pane, AppModel& model);

    QTabBar* tabs() const { return tabs_; }
    MessageLine* errorLine() const { return error_; }
    QWidget* shownPane() const { return shown_; }
    // What the view starts the model and polls with; a pane inside starts the model the same way.
    const Polling& polling() const { return *polling_; }
    // Whether a polling task is under way (started and not yet ended).
    bool isPolling() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Run;

    void showSelectedPane();
    void showError();
    void startPolling();
    static MainTask<void> poll(AppModel* model, std::shared_ptr<const Polling> polling, std::shared_ptr<Run> previous,
                               std::shared_ptr<Run> run, KeyedTask<bool>::Run keyed);
    static MainTask<void> pollSteps(AppModel* model, std::shared_ptr<const Polling> polling, Run* run,
                                    KeyedTask<bool>::Run keyed);

    std::shared_ptr<const Polling> polling_;
    PaneFactory panes_;
    QTabBar* tabs_;
    MessageLine* error_;
    QVBoxLayout* paneSlot_;
    QWidget* shown_ = nullptr;
    SettingsPane shownPane_ = SettingsPane::general;
    std::shared_ptr<Run> lastRun_;
    KeyedTask<bool> permissionTask_;
};

}  // namespace morrowlake
