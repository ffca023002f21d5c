#include "App/UI/Controls/ClearHistoryMenu.hpp"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {
namespace {

QString lowerTitle(HistoryRemovalRange range) {
    return QString::fromUtf8(range.title().data(), qsizetype(range.title().size())).toLower();
}

}  // namespace

QString ClearHistoryMenu::itemTitle(HistoryRemovalRange range) {
    return QString::fromUtf8(range.title().data(), qsizetype(range.title().size())) + QChar(0x2026);
}
QString ClearHistoryMenu::dialogTitle(HistoryRemovalRange range) { return "Clear " + lowerTitle(range) + "?"; }
QString ClearHistoryMenu::confirmTitle(HistoryRemovalRange range) { return "Clear " + lowerTitle(range); }

ClearHistoryMenu::ClearHistoryMenu(ClearHistoryModel& model, QWidget* parent)
    : ClearHistoryMenu(
          model,
          [](QToolButton& button, const QString& title, std::string_view name) {
              button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
              button.setText(title);
              button.setIcon(SymbolIcon::icon(name, [] { return Appearance::label(Appearance::Label::primary); }));
          },
          parent) {}

ClearHistoryMenu::ClearHistoryMenu(ClearHistoryModel& model, Label label, QWidget* parent)
    : QWidget(parent), model_(model), label_(std::move(label)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    button_ = new QToolButton(this);
    button_->setObjectName("clear-history");
    button_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button_);
    for (HistoryRemovalRange range : HistoryRemovalRange::allCases()) {
        menu->addAction(itemTitle(range), this, [this, range] { choose(range); });
    }
    button_->setMenu(menu);
    stack->addWidget(button_, 0, Qt::AlignLeft);

    outcome_ = new WrapLabel({}, this);
    outcome_->setFont(TextStyle::font(TextStyle::caption));
    foregroundStyle(outcome_, Appearance::Label::secondary);
    stack->addWidget(outcome_);

    connect(&model_, &ClearHistoryModel::changed, this, [this] {
        if (model_.isClearing) withdrawDialog();
        refresh();
    });
    refresh();
}

void ClearHistoryMenu::refresh() {
    const bool clearing = model_.isClearing;
    label_(*button_, clearing ? QString::fromUtf8("Clearing history…") : QString("Clear history"), symbol);
    button_->setEnabled(!clearing);
    const std::optional<std::string>& text = model_.message.get();
    outcome_->setVisible(text.has_value());
    outcome_->setText(text ? QString::fromStdString(*text) : QString());
}

void ClearHistoryMenu::choose(HistoryRemovalRange range) {
    if (model_.isClearing) return;
    withdrawDialog();
    pending_ = range;
    const Confirmation::Content content{dialogTitle(range), message, confirmTitle(range)};
    dialog_ = Confirmation::ask(this, content, [this, range](Confirmation::Answer answer) {
        dialog_ = nullptr;
        // Any way the dialog goes away ends the wait for confirmation.
        if (answer == Confirmation::Answer::confirm) confirm(range);
        else pending_.reset();
    });
    if (dialog_) dialog_->confirmButton()->setObjectName("clear-history-confirm");
}

void ClearHistoryMenu::confirm(HistoryRemovalRange range) {
    pending_.reset();
    if (model_.isClearing) return;
    // Not tied to this view: the clear runs on if the view goes away.
    MainTask<void>::startDetached(model_.clear(range));
}

void ClearHistoryMenu::withdrawDialog() {
    pending_.reset();
    if (Confirmation* box = std::exchange(dialog_, nullptr)) box->withdraw();
}

}  // namespace morrowlake
