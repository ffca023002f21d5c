#include "App/UI/MainWindow/SidebarFooter.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Startup/WiFiAuthorization.hpp"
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

SidebarFooter::SidebarFooter(CaptureStatusModel& capture, StoredSettings& settings, Navigator& navigator,
                             QWidget* quickSwitch, QWidget* parent)
    : QWidget(parent),
      capture_(capture),
      settings_(settings),
      navigator_(navigator),
      divider_(new QFrame(this)),
      status_(new SidebarFooterButton(this)),
      accessibility_(new SidebarFooterButton(this)),
      wifi_(new SidebarFooterButton(this)),
      fileAccess_(new SidebarFooterButton(this)),
      quickSwitch_(quickSwitch),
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
    connect(status_, &QAbstractButton::clicked, this, [this] { openSettings(navigator_, SettingsPane::capture); });

    for (SidebarFooterButton* row : {accessibility_, wifi_, fileAccess_}) row->setFont(Typography::caption());
    // Nothing to grant on Linux: the row leads to what window capture needs.
    connect(accessibility_, &QAbstractButton::clicked, this,
            [this] { openSettings(navigator_, SettingsPane::capture, std::string(windowCaptureAnchor)); });
    connect(wifi_, &QAbstractButton::clicked, this, [] { WiFiAuthorization::shared().requestAccess(); });
    connect(fileAccess_, &QAbstractButton::clicked, this,
            [this] { openSettings(navigator_, SettingsPane::capture); });

    section_->setFont(TextStyle::font(TextStyle::body));
    connect(section_, &QAbstractButton::clicked, this, [this] { toggleSection(navigator_); });

    for (QWidget* child : std::initializer_list<QWidget*>{divider_, status_, accessibility_, wifi_, fileAccess_,
                                                          quickSwitch_, section_})
        stack->addWidget(child);

    connect(&capture_, &CaptureStatusModel::changed, this, &SidebarFooter::refresh);
    connect(&settings_, &StoredSettings::changed, this, &SidebarFooter::refresh);
    connect(&navigator_, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::section) refresh();
    });
    refresh();
}

void SidebarFooter::refresh() {
    const CaptureStatusModel::Status& status = capture_.value();
    rows_ = SidebarFooterRows::make(status.summary, status.ready, status.collectors,
                                    settings_.value().wifiTrackingEnabled, navigator_.section);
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
