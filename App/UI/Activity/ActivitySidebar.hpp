#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivitySidebarRules.hpp"
#include "App/UI/Activity/TrackerEditor.hpp"
#include "App/UI/Kit/AnchoredPopover.hpp"
#include "Core/Calendar/HistoryRange.hpp"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace morrowlake {

class ActivityModel;
class AnchoredPopover;
class MessageLine;
class Navigator;
class TrackerEditor;

// A plain row of the sidebar: optional leading symbol, title, optional trailing check, and a
// rounded accent background while highlighted.
class SidebarRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarRowButton(const QString& title, QWidget* parent = nullptr);
    void setLeadingSymbol(std::string symbol) { leading_ = std::move(symbol); update(); }
    void setVerticalInset(int inset) { verticalInset_ = inset; updateGeometry(); }
    // `checkInAccent` false: the check in the text colour.
    void setMarked(bool marked, bool highlighted, bool checkInAccent);
    bool isMarked() const { return marked_; }
    bool isHighlighted() const { return highlighted_; }
    // The accent outline: only while the keys brought the focus, not a click.
    bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool keyboardFocus_ = false;
    std::string leading_;
    bool marked_ = false;
    bool highlighted_ = false;
    bool checkInAccent_ = true;
    int verticalInset_ = 7;
};

// A tracker's name: on two lines where its words break, the rest shortened in the middle; a word
// wider than the row is shortened in the middle on one line, so a name never widens the sidebar.
class TrackerName : public QWidget {
    Q_OBJECT
public:
    explicit TrackerName(QWidget* parent = nullptr);
    // The lines a name shows at `width`.
    static QStringList lines(const QString& name, const QFont& font, int width);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    QStringList shownLines() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A tracker's row: the focus button with its name and caption, and the pencil.
class TrackerRow : public QWidget {
    Q_OBJECT
public:
    TrackerRow(const ActivityTracker& tracker, QWidget* parent = nullptr);
    void show(const ActivityTracker& tracker, const std::string& caption, bool focused);
    QAbstractButton* focusButton() const { return focus_; }
    QToolButton* editButton() const { return edit_; }
    QLabel* captionLabel() const { return caption_; }
    TrackerName* nameLabel() const { return name_; }
    // The tracker symbol beside the name.
    QWidget* symbol() const { return symbol_; }
    bool isFocused() const { return focused_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* focus_;
    QWidget* symbol_ = nullptr;
    TrackerName* name_;
    QLabel* caption_;
    QToolButton* edit_;
    bool focused_ = false;
};

// The upper part of the main window's sidebar: the periods and the user's trackers. It loads
// nothing: periods go to the navigator, focus and editing requests to the activity model.
class ActivitySidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* editorOwner = "tracker-editor";

    // `isVisible`: whether one of the application's windows or its popover is visible; read
    // live by the editor's catalogue loop.
    ActivitySidebar(ActivityModel& pane, Navigator& navigator, std::function<bool()> isVisible, QWidget* parent = nullptr);
    ~ActivitySidebar() override;

    ActivityModel& pane;
    Navigator& navigator;
    const std::function<bool()> isVisible;
    static constexpr const std::array<HistoryRangePreset, 7>& quickPeriods = ActivitySidebarRules::quickPeriods;

    bool showsCalendar() const { return showsCalendar_; }
    void setShowsCalendar(bool shows);
    // The owner of `isVisible` says it changed: the open editor restarts its loop.
    void visibilityChanged();

    // The parts, for tests and the snapshot driver.
    SidebarRowButton* periodRow(HistoryRangePreset preset) const;
    SidebarRowButton* morePeriods() const { return more_; }
    QMenu* morePeriodsMenu() const { return menu_; }
    SidebarRowButton* customDates() const { return custom_; }
    QLabel* periodCaption() const { return caption_; }
    QToolButton* newTracker() const { return plus_; }
    QWidget* emptyState() const { return empty_; }
    QPushButton* createTracker() const { return create_; }
    const std::vector<TrackerRow*>& trackerRows() const { return rows_; }
    MessageLine* saveError() const { return saveError_; }
    TrackerEditor* editor() const { return editor_; }
    AnchoredPopover* calendar() const { return popover_; }

private:
    void build();
    void select(const HistoryRange& range);
    std::string trackerCaption(const ActivityTracker& tracker) const;
    void refreshPeriod();
    void refreshTrackers();
    void syncSheet();

    std::vector<std::pair<HistoryRangePreset, SidebarRowButton*>> periodRows_;
    SidebarRowButton* more_ = nullptr;
    QMenu* menu_ = nullptr;
    SidebarRowButton* custom_ = nullptr;
    QLabel* caption_ = nullptr;
    QToolButton* plus_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* create_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<TrackerRow*> rows_;
    MessageLine* saveError_ = nullptr;
    bool showsCalendar_ = false;
    QPointer<AnchoredPopover> popover_;
    QPointer<TrackerEditor> editor_;
    // Each opening is its own sheet, so a new draft never reuses the last one's view.
    int editorSession_ = 0;
    bool editorShown_ = false;
};

}  // namespace morrowlake
