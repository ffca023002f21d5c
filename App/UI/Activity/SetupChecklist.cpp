#include "App/UI/Activity/SetupChecklist.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

SetupChecklist::SetupChecklist(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator,
                               ClaudeHookModel* hook, QWidget* parent)
    : QWidget(parent),
      capture(capture),
      settings(settings),
      navigator(navigator),
      hook(hook ? *hook : *new ClaudeHookModel(this)),
      column_(new QVBoxLayout(this)) {
    setObjectName("setup-checklist");
    setAccessibleName("Setup checklist");
    setMaximumWidth(maximumWidth);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(12);
    connect(&capture, &CaptureStatusModel::changed, this, [this] {
        if (this->capture.value().collectors != shownCollectors_) rebuild();
    });
    connect(&settings, &StoredSettings::changed, this, &SetupChecklist::rebuild);
    connect(&capture, &CaptureStatusModel::refreshed, this, [this] {
        if (incomplete_) this->hook.refresh();
    });
    connect(&this->hook, &ClaudeHookModel::changed, this, [this](ClaudeHookModel::Field field) {
        if (field == ClaudeHookModel::Field::status) rebuild();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { rebuild(); });
    rebuild();
}

bool SetupChecklist::accessibilityGranted() const {
    return SetupChecklistRules::accessibilityGranted(capture.value().collectors);
}

bool SetupChecklist::isIncomplete() const {
    return SetupChecklistRules::isIncomplete(capture.value().collectors, !settings.value().roots.empty(), hook.status);
}

void SetupChecklist::openCapture() { SetupChecklistRules::openCapture(navigator); }

std::vector<SetupChecklist::Item> SetupChecklist::items() const {
    return SetupChecklistRules::items(
        capture.value().collectors, !settings.value().roots.empty(), hook.status,
        [] { AccessibilityRequest::shared().request(); }, [this] { SetupChecklistRules::openCapture(navigator); });
}

void SetupChecklist::rebuild() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item->layout();
        delete item;
    }
    shownCollectors_ = capture.value().collectors;
    incomplete_ = isIncomplete();
    setVisible(incomplete_);
    updateGeometry();
    if (!incomplete_) return;
    auto* title = new QLabel(this);
    title->setObjectName("setup-title");
    Accessibility::markHeading(title);
    title->setText(SetupChecklistRules::heading);
    title->setFont(TextStyle::font(TextStyle::headline));
    column_->addWidget(title);
    const QColor accent = Theme::of(this).accent.sRGB();
    const int symbolSize = QFontMetrics(TextStyle::font(TextStyle::callout)).height();
    for (const Item& item : items()) {
        auto* row = new QWidget(this);
        row->setObjectName("setup-" + QString::fromStdString(item.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* symbol = new QLabel(row);
        symbol->setObjectName("setup-symbol");
        symbol->setPixmap(SymbolIcon::pixmap(item.isDone ? "checkmark.circle.fill" : "circle", {symbolSize, symbolSize},
                                             item.isDone ? accent : Appearance::label(Appearance::Label::secondary),
                                             devicePixelRatioF()));
        symbol->setAccessibleName(item.isDone ? "Done" : "Not done");
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(QString::fromStdString(item.title), row);
        QFont font = TextStyle::font(TextStyle::callout);
        font.setWeight(QFont::Medium);
        name->setFont(font);
        texts->addWidget(name);
        auto* detail = new WrapLabel(QString::fromStdString(item.detail), row);
        detail->setFont(TextStyle::font(TextStyle::caption));
        foregroundStyle(detail, Appearance::Label::secondary);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        line->addSpacing(8);
        // Nothing can be granted here: the item only says what window capture needs.
        const bool grantable = item.id != "accessibility";
        if (!item.isDone && grantable) {
            auto* button = new QPushButton(QString::fromStdString(item.action), row);
            button->setObjectName("setup-" + QString::fromStdString(item.id) + "-action");
            button->setFont(TextStyle::font(TextStyle::caption));
            button->setAutoDefault(false);
            button->setAccessibleName(QString::fromStdString(SetupChecklistRules::buttonLabel(item)));
            connect(button, &QPushButton::clicked, this, [perform = item.perform] { perform(); });
            line->addWidget(button, 0, Qt::AlignTop);
        }
        column_->addWidget(row);
    }
}

QSize SetupChecklist::sizeHint() const { return incomplete_ ? QWidget::sizeHint() : QSize(0, 0); }

QSize SetupChecklist::minimumSizeHint() const { return incomplete_ ? QWidget::minimumSizeHint() : QSize(0, 0); }

void SetupChecklist::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (incomplete_ && !event->spontaneous()) hook.refresh();
}

void SetupChecklist::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Appearance::label(Appearance::Label::quaternary);
    fill.setAlphaF(fill.alphaF() * 0.4);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, fill);
}

}  // namespace morrowlake
