#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/MainWindow/MainWindowSection.hpp"
#include "App/Features/Settings/SettingsPane.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "App/UI/Snapshot/SnapshotRun.hpp"
#include "Core/Calendar/HistoryRange.hpp"

namespace morrowlake {

class AppModel;

// The developer snapshot mode: started with "--snapshot FOLDER", it opens the main window,
// walks it and the menu-bar popover through fixed states in the light and then the dark
// appearance, writes each screen as a PNG at 2 pixels per point and quits. Its observed fields
// are the wishes a few views follow; outside the mode nothing ever sets them. Main thread only.
class SnapshotDriver : public QObject {
    Q_OBJECT
public:
    enum class Field {
        forcedSection,
        forcedSettingsPane,
        forcedRange,
        showsRangeCalendar,
        activityAnchor,
        forcedDayKey,
        forcesDaySelection,
        expandsClusters,
    };

    // Only windows wider than this are written when no window is named.
    static constexpr int minimumWindowWidth = 600;
    static constexpr qreal scale = 2;
    static constexpr int dotsPerInch = 144;
    static constexpr qreal menuBarPanelWidth = 360;
    static constexpr qreal menuBarHoverWidth = 280;
    static constexpr std::chrono::milliseconds menuBarSettle{2000};
    static constexpr const char* menuBarPanelName = "snapshot-menu-bar-panel";

    static SnapshotDriver& shared();

    // The section the main window is to show; the window follows every section it becomes.
    Observed<std::optional<MainWindowSection>> forcedSection{[this] { Q_EMIT changed(Field::forcedSection); }};
    // The pane the Settings section is to show.
    Observed<std::optional<SettingsPane>> forcedSettingsPane{[this] { Q_EMIT changed(Field::forcedSettingsPane); }};
    // The period the Activity page is to show.
    Observed<std::optional<HistoryRange>> forcedRange{[this] { Q_EMIT changed(Field::forcedRange); }};
    // Whether the Activity sidebar's period calendar is open; every change is followed.
    Observed<bool> showsRangeCalendar{[this] { Q_EMIT changed(Field::showsRangeCalendar); }, false};
    // The Activity page row to scroll to the top ("top", "timeline", "statistics").
    Observed<std::optional<std::string>> activityAnchor{[this] { Q_EMIT changed(Field::activityAnchor); }};
    // One day to route to, by its day key.
    Observed<std::optional<std::string>> forcedDayKey{[this] { Q_EMIT changed(Field::forcedDayKey); }};
    // Set around the day stages' facts and expanded images.
    Observed<bool> forcesDaySelection{[this] { Q_EMIT changed(Field::forcesDaySelection); }, false};
    Observed<bool> expandsClusters{[this] { Q_EMIT changed(Field::expandsClusters); }, false};

    // Opens the main window; installed by the menu-bar label's task.
    std::function<void()> openMainWindow;
    // The application model, held weakly; set when a run starts.
    QPointer<AppModel> model;
    // Keeps the menu-bar panel open after a menu-only run.
    QPointer<QWidget> previewPanel;

    // The process's arguments (QCoreApplication's), program path first; a test puts its own in.
    std::function<std::vector<std::string>()> arguments;
    // The run's one sleep, over MainThread::after unless a test puts another in.
    std::function<MainTask<void>(std::chrono::milliseconds)> sleep;
    // The stages' writes of the window in front, over `write` with no window unless a test
    // records them.
    std::function<void(const std::string& name, const std::filesystem::path& folder)> writeWindow;

    // The output folder of "--snapshot FOLDER"; none without one.
    static std::optional<std::filesystem::path> directory();

    // With a folder, keeps the model and starts the one run; otherwise does nothing.
    void runIfRequested(AppModel* model);

    // Writes `window`, or without one the first visible window wider than 600 pt (its attached
    // sheet when it has one), as "<name>.png" in `folder`. Never fails: a problem is logged
    // and counted as a failed image.
    void write(const std::string& name, const std::filesystem::path& folder, QWidget* window = nullptr);

    // The stages a run calls. The menu-bar one shows the popover in a panel of its own and
    // writes "menubar-<suffix>"; the others belong to the screens of the main window.
    MainTask<void> captureDays(std::string suffix, std::filesystem::path folder);
    MainTask<void> captureOverviewRanges(std::string suffix, std::filesystem::path folder);
    MainTask<void> captureTrackers(std::string suffix, std::filesystem::path folder);
    MainTask<void> captureOnboarding(std::string suffix, std::filesystem::path folder);
    MainTask<void> captureSettings(std::string suffix, std::filesystem::path folder);
    MainTask<void> captureDiagnostics(std::string suffix, std::filesystem::path folder);
    MainTask<void> captureExport(std::string suffix, std::filesystem::path folder);
    MainTask<void> captureMenuBar(std::string suffix, std::filesystem::path folder);

    // Images of this run that were not written (no window, too small, not made, not saved).
    int failedImages() const { return failedImages_; }

    // Twice the whole points of each side.
    static QSize pixelSize(QSizeF points);
    // The frame as "{{x, y}, {w, h}}".
    static std::string frameText(const QRectF& frame);
    // The top-level windows in the order their native windows were made; only shown ones have one.
    static std::vector<QWidget*> windowList();
    // The first visible (shown, not minimised) window wider than 600 pt; none when none is.
    static QWidget* firstWideWindow();
    // What the writer takes without a window: that window, or the sheet attached to it.
    static QWidget* mainWindowCandidate();

    // Back to the state of a process without the mode (tests).
    void resetForTesting();
    // The run's steps over the live application, writing into `folder`.
    SnapshotRun::Steps steps(const std::filesystem::path& folder);

Q_SIGNALS:
    void changed(morrowlake::SnapshotDriver::Field field);

private:
    SnapshotDriver();
    MainTask<void> run(std::filesystem::path folder);
    MainTask<void> capture(SnapshotStage stage, std::string suffix, std::filesystem::path folder);
    void failed(const std::string& name, const std::string& reason);
    std::function<void(const std::string&, const std::filesystem::path&)> frontWriter();
    // The current moment's day key: the model's clock, else the system's.
    std::string todayKey() const;
    // Calls the settings hook and brings the application forward; nothing without the hook.
    static void openSettings();

    int failedImages_ = 0;
};

}  // namespace morrowlake
