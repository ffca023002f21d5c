#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/UI/Kit/Confirmation.hpp"
#include "Core/Events/HistoryRemovalRange.hpp"

class QToolButton;

namespace morrowlake {

class ClearHistoryModel;
class WrapLabel;

// The menu of the four stretches of recent history to erase, the confirmation naming the chosen
// one, and below it the outcome of the last clear. The erasing is the model's; every placement
// reads the same model, so all show the same progress and message.
class ClearHistoryMenu : public QWidget {
    Q_OBJECT
public:
    // Fills the menu's button from the current title and symbol name.
    using Label = std::function<void(QToolButton& button, const QString& title, std::string_view symbol)>;

    static constexpr std::string_view symbol = "clock.badge.xmark";
    static constexpr const char* message =
        "This permanently removes captured activity and the daily summaries it touched. Settings and trackers stay. "
        "File changes have 15-minute precision, so a bucket crossing the start is also removed. Capture resumes in its "
        "previous state.";

    ClearHistoryMenu(ClearHistoryModel& model, Label label, QWidget* parent = nullptr);
    // The title as text beside the symbol.
    explicit ClearHistoryMenu(ClearHistoryModel& model, QWidget* parent = nullptr);

    // "Last hour…", "Clear last hour?", "Clear last hour".
    static QString itemTitle(HistoryRemovalRange range);
    static QString dialogTitle(HistoryRemovalRange range);
    static QString confirmTitle(HistoryRemovalRange range);

    const std::optional<HistoryRemovalRange>& pending() const { return pending_; }
    // A menu item was chosen: asks for confirmation over the window.
    void choose(HistoryRemovalRange range);
    QToolButton* button() const { return button_; }
    Confirmation* dialog() const { return dialog_.data(); }

private:
    void refresh();
    void confirm(HistoryRemovalRange range);
    void withdrawDialog();

    ClearHistoryModel& model_;
    Label label_;
    std::optional<HistoryRemovalRange> pending_;
    QToolButton* button_ = nullptr;
    WrapLabel* outcome_ = nullptr;
    QPointer<Confirmation> dialog_;
};

}  // namespace morrowlake
