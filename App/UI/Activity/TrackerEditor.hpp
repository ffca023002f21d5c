#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "App/UI/Kit/Confirmation.hpp"
#include "Core/Activity/TrackerEntry.hpp"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace morrowlake {

class ActivityModel;
class MessageLine;

// The lanes of one editor list. Rows are made only when drawn, so a whole catalogue costs a
// copy of its entries and nothing per row until it is on screen.
class TrackerLaneListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { entryRole = Qt::UserRole + 1, selectedRole, symbolRole };

    // `selectedList`: the selected-lanes list, where every row removes its lane.
    explicit TrackerLaneListModel(bool selectedList, QObject* parent = nullptr);

    void setEntries(const std::vector<TrackerEntry>& entries, const std::unordered_set<std::string>& selected);
    const std::vector<TrackerEntry>& entries() const { return entries_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool selectedList_;
    std::vector<TrackerEntry> entries_;
    std::unordered_set<std::string> selected_;
};

// Paints a lane row: symbol, label, kind, the path of a folder or project, the action symbol.
class TrackerLaneDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TrackerLaneDelegate(bool selectedList, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool selectedList_;
    int withoutPath_ = 0;
    int withPath_ = 0;
};

// The sheet that creates or changes a tracker. The draft is the activity model's; the editor
// holds only the delete confirmation and draws the draft and the lane search on each change.
class TrackerEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 700;

    TrackerEditor(ActivityModel& pane, std::function<bool()> isVisible, QWidget* parent = nullptr);
    ~TrackerEditor() override;

    ActivityModel& pane;
    const std::function<bool()> isVisible;

    bool searchFocused() const;
    bool confirmsDelete() const { return confirmation_ != nullptr; }

    // A row of either list: its whole look, for tests and the accessibility text.
    static QString entryLabel(const TrackerEntry& entry, std::string_view symbol);

    // The loop that keeps the catalogue fresh: restarted on a change of visibility, running
    // only while the window is visible. Tests drive it through `catalogTick`.
    void visibilityChanged();
    QTimer* catalogTimer() const { return catalogTimer_; }
    void catalogTick();

    // The buttons' actions.
    void addAll();
    void save();
    void askDelete();
    Confirmation* confirmation() const { return confirmation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void refresh();
    void refreshDraft();
    // `rows`: the matches or the selection changed, so the list's rows are set again.
    void refreshSearch(bool rows = true);

    QLabel* title_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* addAll_ = nullptr;
    QWidget* errorRow_ = nullptr;
    MessageLine* error_ = nullptr;
    QListView* matches_ = nullptr;
    TrackerLaneListModel* matchModel_ = nullptr;
    QLabel* emptyMatches_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* emptySelection_ = nullptr;
    QListView* selected_ = nullptr;
    TrackerLaneListModel* selectedModel_ = nullptr;
    MessageLine* saveError_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QTimer* catalogTimer_ = nullptr;
    QPointer<Confirmation> confirmation_;
};

}  // namespace morrowlake
