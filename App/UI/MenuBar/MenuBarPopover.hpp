#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "App/Capture/FeatureStores.hpp"
#include "App/Features/MenuBar/MenuBarModel.hpp"
#include "App/Features/MenuBar/PopoverActions.hpp"
#include "App/Features/MenuBar/TrayModel.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/MenuBar/MenuBarPresentation.hpp"

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace morrowlake {

class ClearHistoryMenu;
class ClearHistoryModel;
class Navigator;
class PopoverPeriods;
class StoredSettings;
class WrapLabel;

// The panel the tray icon opens: today's date, the application's state (starting, stopped with
// its reason, or ready with the permission notice and the three glances), a divider, then the
// action column. 360 wide on the glass material; its height follows the content. Its glance
// model and its presentation handle live as long as it does, so the offsets survive between
// openings until the window hiding puts them back.
class MenuBarPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 360;
    static constexpr int padding = 16;
    static constexpr int spacing = 16;
    static constexpr int rowSpacing = 4;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal dividerOpacity = 0.4;
    static constexpr const char* accessibleLabel = "Morrowlake summary";
    static constexpr const char* startingText = "Starting\u2026";
    static constexpr const char* stoppedTitle = "Capture stopped";
    static constexpr const char* readingText = "Reading\u2026";
    static constexpr const char* permissionNoticeTitle = "Apps & websites need X11 window access";
    static constexpr const char* permissionNoticeHint = "Opens Settings with permission recovery instructions";

    // The models the popover shows, and what its glance model reads over.
    struct Parts {
        TrayModel& tray;
        Navigator& navigator;
        const StoredSettings& settings;
        ClearHistoryModel& clearHistory;
        asio::any_io_executor pool;
        std::shared_ptr<const Clock> clock;
        MenuBarModel::Sources sources;
    };

    MenuBarPopover(Parts parts, bool isMenuBarExtra, QWidget* parent = nullptr,
                   MenuBarModel::Reads reads = MenuBarModel::Reads::live());
    ~MenuBarPopover() override;

    bool isMenuBarExtra() const { return isMenuBarExtra_; }
    MenuBarModel& popover() const { return *popover_; }
    MenuBarPresentation& presentation() { return presentation_; }
    Theme theme() const { return Theme::of(this); }

    // Closes the popover, then opens the main window, or asks for it once it can open.
    void openMainWindow();
    // The Settings row: the navigator's pane stays as it is.
    void openSettings();
    // The permission notice and the capture control's way in: the capture pane.
    void openCaptureSettings();
    void quit();

    // The store bundle, when start-up made the database and the event store.
    std::optional<FeatureStores> stores() const;
    QString resumeTitle() const;
    PopoverActions::CaptureControl captureControlKind() const;

    // The parts, for the panel and the tests.
    QLabel* header() const { return header_; }
    QToolButton* permissionNotice() const { return permissionNotice_; }
    QWidget* periodArea() const { return periodArea_; }
    PopoverPeriods* periods() const { return periods_; }
    WrapLabel* periodText() const { return periodText_; }
    QToolButton* updateRow() const { return updateRow_; }
    QToolButton* captureControl() const { return captureControl_; }
    QMenu* pauseMenu() const { return pauseMenu_; }
    ClearHistoryMenu* clearHistory() const { return clearHistory_; }
    QToolButton* row(PopoverActions::Row which) const;
    // The texts of the items that show, top to bottom (rows by their titles).
    QStringList shownTexts() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLoadSection(QVBoxLayout* column);
    void buildActions(QVBoxLayout* column, ClearHistoryModel& clearing);
    void refreshHeader();
    void refreshLoadState();
    void refreshPeriodArea();
    void refreshActions();
    void refreshCaptureControl();
    void windowKnown(QWidget* window);
    // The life cycle's requests to the glance model: a showing's first load, or a refresh's.
    void startLoad(bool opening);
    void startReset();

    TrayModel& tray_;
    Navigator& navigator_;
    const StoredSettings& settings_;
    std::shared_ptr<const Clock> clock_;
    bool isMenuBarExtra_;
    std::unique_ptr<MenuBarModel> popover_;
    MenuBarPresentation presentation_;
    QPointer<QWidget> observedWindow_;

    QLabel* header_ = nullptr;
    QWidget* starting_ = nullptr;
    QWidget* failedTitle_ = nullptr;
    WrapLabel* failedMessage_ = nullptr;
    QToolButton* permissionNotice_ = nullptr;
    QWidget* periodArea_ = nullptr;
    QVBoxLayout* periodLayout_ = nullptr;
    PopoverPeriods* periods_ = nullptr;
    WrapLabel* periodText_ = nullptr;
    QWidget* actions_ = nullptr;
    QToolButton* updateRow_ = nullptr;
    QToolButton* setupRow_ = nullptr;
    QToolButton* openRow_ = nullptr;
    QToolButton* captureControl_ = nullptr;
    QMenu* pauseMenu_ = nullptr;
    ClearHistoryMenu* clearHistory_ = nullptr;
    QToolButton* settingsRow_ = nullptr;
    QToolButton* quitRow_ = nullptr;
};

}  // namespace morrowlake
