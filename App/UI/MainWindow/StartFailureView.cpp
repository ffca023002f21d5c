#include "App/UI/MainWindow/StartFailureView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

namespace {
constexpr int symbolSize = 40;
constexpr int columnWidth = 460;
}  // namespace

StartFailureView::StartFailureView(std::function<void(StartFailureAction)> act, QWidget* parent)
    : QWidget(parent),
      act_(std::move(act)),
      symbol_(new QLabel),
      title_(new QLabel(QString::fromUtf8(label))),
      message_(new WrapLabel),
      buttonRow_(new QHBoxLayout),
      keyFileNote_(new WrapLabel) {
    setObjectName("start-failure");
    // A column of fixed width in the middle: the message wraps inside it onto every line it needs.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* middle = new QHBoxLayout;
    auto* columnView = new QWidget(this);
    columnView->setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(columnView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    middle->addStretch(1);
    middle->addWidget(columnView);
    middle->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(middle);
    outer->addStretch(1);

    symbol_->setAlignment(Qt::AlignCenter);
    paintSymbol();
    symbol_->setAccessibleName(QString::fromUtf8(label));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(TextStyle::font(TextStyle::title2));
    title_->setObjectName("start-failure-title");
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message_->setFont(TextStyle::font(TextStyle::body));
    message_->setObjectName("start-failure-message");
    foregroundStyle(message_, Appearance::Label::secondary);
    buttonRow_->setSpacing(8);
    keyFileNote_->setText(QString::fromUtf8(keyFileExplanation));
    keyFileNote_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    keyFileNote_->setFont(TextStyle::font(TextStyle::footnote));
    keyFileNote_->setObjectName("start-failure-key-file");
    foregroundStyle(keyFileNote_, Appearance::Label::secondary);
    keyFileNote_->hide();

    column->addWidget(symbol_);
    column->addWidget(title_);
    column->addWidget(message_);
    column->addSpacing(6);
    column->addLayout(buttonRow_);
    column->addWidget(keyFileNote_);
    buttonRow_->addStretch(1);
    buttonRow_->addStretch(1);
}

void StartFailureView::show(const std::string& message, bool requiresRelaunch, bool offersKeyFile) {
    message_->setText(QString::fromStdString(message));
    std::vector<StartFailureAction> actions = startFailureActions(requiresRelaunch, offersKeyFile);
    keyFileNote_->setVisible(std::find(actions.begin(), actions.end(), StartFailureAction::keepKeyInFile) != actions.end());
    if (actions == shownActions_) return;
    shownActions_ = actions;
    for (QPushButton* button : buttons_) {
        // Later: the button's own click may be what led here.
        buttonRow_->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    int at = 1;
    for (StartFailureAction action : actions) {
        auto* button = new QPushButton(QString::fromUtf8(title(action).data(), static_cast<int>(title(action).size())), this);
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (act_) act_(action);
        });
        buttonRow_->insertWidget(at++, button);
        buttons_.push_back(button);
    }
}

void StartFailureView::changeEvent(QEvent* event) {
    // The label keeps the pixmap it was given: a new appearance arrives as a new palette.
    if (event->type() == QEvent::PaletteChange) paintSymbol();
    QWidget::changeEvent(event);
}

void StartFailureView::paintSymbol() {
    symbol_->setPixmap(SymbolIcon::pixmap(symbol, QSize(symbolSize, symbolSize),
                                          Appearance::label(Appearance::Label::secondary), devicePixelRatioF()));
}

}  // namespace morrowlake
