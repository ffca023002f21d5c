#include "App/UI/MainWindow/SidebarFooter.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
#include "App/UI/Controls/AccessQuickSwitch.hpp"
#include "App/UI/Design/SidebarFooterLabelStyle.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

SidebarFooterButton::SidebarFooterButton(QWidget* parent)
    : QAbstractButton(parent), label_(new SidebarFooterLabel({}, {}, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SidebarFooterButton::setLabel(const SidebarFooterRows::Label& label) {
    const QString title = QString::fromStdString(label.title);
    setText(title);
    label_->setTitle(title);
    label_->setSymbol(label.symbol);
}

void SidebarFooterButton::paintEvent(QPaintEvent*) {
    // Plain: the label draws itself; only keyboard focus shows.
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

SidebarFooter::SidebarFooter(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      divider_(new QFrame(this)),
      status_(new SidebarFooterButton(this)),
      accessibility_(new SidebarFooterButton(this)),
      wifi_(new SidebarFooterButton(this)),
      fileAccess_(new SidebarFooterButton(this)),
      quickSwitch_(new AccessQuickSwitch(model.accessPane(), [this] { openSettings(model_.navigator, SettingsPane::access); }, this)),
      section_(new SidebarFooterButton(this)) {
    setObjectName("sidebar-footer");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignLeft);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    foregroundStyle(divider_, Appearance::Label::quaternary);

    status_->setFont(TextStyle::font(TextStyle::callout));
    foregroundStyle(status_, Appearance::Label::secondary);
    connect(status_, &QAbstractButton::clicked, this, [this] { openSettings(model_.navigator, SettingsPane::capture); });

    for (SidebarFooterButton* row : {accessibility_, wifi_, fileAccess_}) row->setFont(Typography::caption());
    // Nothing to grant on Linux: the row leads to what window capture needs.
    connect(accessibility_, &QAbstractButton::clicked, this,
            [this] { openSettings(model_.navigator, SettingsPane::capture, std::string(windowCaptureAnchor)); });
    connect(wifi_, &QAbstractButton::clicked, this, [] { WiFiAuthorization::shared().requestAccess(); });
    connect(fileAccess_, &QAbstractButton::clicked, this,
            [this] { openSettings(model_.navigator, SettingsPane::capture); });

    section_->setFont(TextStyle::font(TextStyle::body));
    connect(section_, &QAbstractButton::clicked, this, [this] { toggleSection(model_.navigator); });

    for (QWidget* child : std::initializer_list<QWidget*>{divider_, status_, accessibility_, wifi_, fileAccess_,
                                                          quickSwitch_, section_})
        stack->addWidget(child);

    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::captureWiring) followCaptureWiring();
        refresh();
    });
    connect(&model_.navigator, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::section) refresh();
    });
    followCaptureWiring();
    refresh();
}

void SidebarFooter::followCaptureWiring() {
    disconnect(wiringChanges_);
    if (const std::shared_ptr<CaptureWiring>& wiring = model_.captureWiring()) {
        wiringChanges_ = connect(wiring.get(), &CaptureWiring::changed, this, [this](CaptureWiring::Field field) {
            if (field == CaptureWiring::Field::isPaused) refresh();
        });
    }
}

void SidebarFooter::refresh() {
    const bool ready = model_.loadState().value == AppModel::LoadState::ready;
    rows_ = SidebarFooterRows::make(model_.captureSummary(), ready, model_.collectorStatuses(),
                                    model_.settings().wifiTrackingEnabled, model_.navigator.section);
    status_->setLabel(rows_.status);
    const QString detail = QString::fromStdString(rows_.statusDetail);
    Accessibility{QStringLiteral("capture-status"), {}, detail, detail}.applyTo(status_);
    status_->setEnabled(rows_.statusEnabled);
    auto showRow = [](SidebarFooterButton* row, const std::optional<SidebarFooterRows::Label>& label) {
        if (label) row->setLabel(*label);
        row->setVisible(label.has_value());
    };
    showRow(accessibility_, rows_.accessibility);
    accessibility_->setToolTip(QString::fromStdString(rows_.accessibilityHint));
    showRow(wifi_, rows_.wifi);
    showRow(fileAccess_, rows_.fileAccess);
    quickSwitch_->setEnabled(rows_.statusEnabled);
    section_->setLabel(rows_.sectionButton);
    Accessibility{QString::fromStdString(rows_.sectionButtonID), {}, {}, {}}.applyTo(section_);
}

}  // namespace morrowlake
