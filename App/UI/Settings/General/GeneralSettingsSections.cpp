#include "App/UI/Settings/General/GeneralSettingsSections.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>
#include <system_error>

#include "App/Diagnostics/SupportContact.hpp"
#include "App/Features/Settings/General/GeneralPaneModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Startup/LoginItem.hpp"
#include "App/UI/Design/IntensityLegend.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

namespace {


// A control with a text on its left and flexible space between them.
QWidget* row(QWidget* parent, QWidget* left, QWidget* right, int spacing = 8) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    left->setParent(line);
    right->setParent(line);
    layout->addWidget(left, 1);
    layout->addWidget(right, 0, Qt::AlignVCenter);
    return line;
}

}  // namespace

// Startup.

StartupSettingsSection::StartupSettingsSection(GeneralPaneModel& model, GeneralPaneState& state,
                                               std::function<bool()> requiresApproval,
                                               std::function<void(const QUrl&)> openURL, QWidget* parent)
    : SettingsSection("Startup", parent),
      model(model),
      state_(state),
      requiresApproval_(requiresApproval ? std::move(requiresApproval) : std::function<bool()>([] { return false; })) {
    toggle_ = new QCheckBox("Launch Morrowlake at login", this);
    Accessibility{"launch-at-login", "Launch Morrowlake at login", {}, {}}.applyTo(toggle_);
    addRow(toggle_);

    approval_ = new QWidget(this);
    auto* approvalLayout = new QHBoxLayout(approval_);
    approvalLayout->setContentsMargins(0, 0, 0, 0);
    approvalLayout->setSpacing(4);
    auto* clock = new QLabel(approval_);
    const int side = QFontMetrics(Typography::caption()).height();
    clock->setPixmap(SymbolIcon::pixmap("clock", QSize(side, side), Appearance::label(Appearance::Label::secondary),
                                        devicePixelRatioF()));
    approvalLayout->addWidget(clock, 0, Qt::AlignTop);
    auto* approvalText = new SettingsFootnote(qtText(LoginItemState::approvalLabel), approval_);
    approvalLayout->addWidget(approvalText, 1);
    Accessibility{{}, qtText(LoginItemState::approvalAccessibilityLabel), {}, {}}.applyTo(approval_);
    addRow(approval_);

    under_ = new SettingsFootnote(QString(), this);
    addRow(under_);

    button_ = settingsButton(QString(), {"login-items-settings", qtText(LoginItemState::buttonAccessibilityLabel), {}, {}}, this);
    addRow(button_);

    show();
    connect(&model.settings, &StoredSettings::changed, this, [this] { show(); });
    connect(&model, &GeneralPaneModel::changed, this, [this](GeneralPaneModel::Field field) {
        // Only a refresh re-reads the approval, never the pane's first showing.
        if (field == GeneralPaneModel::Field::refreshTick) {
            state_.awaitsLoginApproval = requiresApproval_();
            show();
        }
    });
    connect(button_, &QPushButton::clicked, this, [open = std::move(openURL)] {
        const QUrl folder = loginItemsFolder();
        if (open) {
            open(folder);
        } else {
            QDesktopServices::openUrl(folder);
        }
    });
    // The click has already moved the box: it shows the stored state until the change lands.
    const GeneralPaneModel* owner = &model;
    connect(toggle_, &QCheckBox::toggled, this, [this, owner](bool wanted) {
        show();
        PaneRules::start(this, owner->setLaunchAtLogin(wanted),
                         [this, wanted](std::optional<std::string> error) {
                             state_.finishLaunchChange(wanted, std::move(error), requiresApproval_());
                             show();
                         });
    });
}

QUrl StartupSettingsSection::loginItemsFolder() {
    const std::filesystem::path folder = LoginItem::autostartFile().parent_path();
    std::error_code error;
    const bool exists = std::filesystem::is_directory(folder, error);
    return QUrl::fromLocalFile(QString::fromStdString((exists ? folder : folder.parent_path()).string()));
}

void StartupSettingsSection::show() {
    const LoginItemState shownState = state_.loginItemState(model.settings.value().launchAtLogin);
    PaneRules::quietly(toggle_, [&](QCheckBox* box) { box->setChecked(shownState.toggle); });
    toggle_->setAccessibleDescription(qtText(shownState.toggleAccessibilityValue));
    approval_->setVisible(shownState.under == LoginItemState::Under::approvalClock);
    under_->setVisible(shownState.under != LoginItemState::Under::approvalClock);
    under_->setText(qtText(shownState.underText));
    button_->setText(qtText(shownState.buttonTitle));
}

// Appearance.

AccentSwatch::AccentSwatch(QWidget* parent) : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void AccentSwatch::setColour(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    update();
}

void AccentSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = Appearance::text();
    border.setAlphaF(hasFocus() ? 0.6f : 0.25f);
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(outer, palette().color(QPalette::Button));
    painter.setPen(QPen(border, 1));
    painter.drawPath(outer);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 3, 3);
    painter.fillPath(inner, colour_);
}

AppearanceSettingsSection::AppearanceSettingsSection(GeneralPaneModel& model, GeneralPaneState& state, QWidget* parent)
    : SettingsSection("Appearance", parent), model(model), state_(state) {
    swatch_ = new AccentSwatch;
    Accessibility{"accent-colour", "Accent colour", {}, {}}.applyTo(swatch_);
    auto* title = new QLabel("Accent colour");
    title->setBuddy(swatch_);
    addRow(row(this, title, swatch_));

    auto* legend = new IntensityLegend;
    addRow(row(this, new SettingsFootnote("Intensity is this colour at four opacities — never a second hue."),
               legend));

    reset_ = settingsButton("Use the default ochre",
                    {"reset-accent", "Reset the accent colour to the default ochre", {}, {}}, this);
    addRow(reset_);

    show();
    state_.onDraftCleared([this] { show(); });
    connect(&model.settings, &StoredSettings::changed, this, [this] { show(); });
    connect(swatch_, &QPushButton::clicked, this, &AppearanceSettingsSection::openPicker);
    connect(reset_, &QPushButton::clicked, this, [this] {
        state_.resetAccent(Defaults::accentHex);
        show();
    });
}

ThemeColor AppearanceSettingsSection::shownAccent() const {
    return state_.accent(Theme::color(model.settings.value().accentHex), Theme::defaultTheme().accent);
}

void AppearanceSettingsSection::openPicker() {
    if (!picker_) {
        picker_ = new QColorDialog(shownAccent().sRGB(), this);
        picker_->setWindowTitle("Accent colour");
        // A live picker, as a colour panel is: no opacity, no buttons, every change a pick.
        picker_->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        picker_->setModal(false);
        connect(picker_, &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
            const QColor colour = picked.toRgb();
            state_.pickAccent(ThemeColor{colour, QColorSpace::SRgb});
            swatch_->setColour(colour);
        });
    }
    picker_->show();
    picker_->raise();
    picker_->activateWindow();
}

void AppearanceSettingsSection::show() {
    const QColor colour = shownAccent().sRGB();
    swatch_->setColour(colour);
    // Set quietly: the stored text reads back as other numbers, and reporting them would save
    // them again, shifted each time.
    if (picker_ && picker_->currentColor() != colour)
        PaneRules::quietly(picker_.data(), [&](QColorDialog* dialog) { dialog->setCurrentColor(colour); });
    reset_->setEnabled(GeneralSettings::resetEnabled(model.settings.value().accentHex));
}

// Setup.

SetupSettingsSection::SetupSettingsSection(GeneralPaneModel& model, QWidget* parent)
    : SettingsSection("Setup", parent), model(model) {
    button_ = settingsButton("Show onboarding again", {"show-onboarding", "Show the setup sheet again", {}, {}}, this);
    addRow(button_);
    footnote_ = new SettingsFootnote(QString(), this);
    addRow(footnote_);

    auto show = [this] {
        footnote_->setText(QString::fromStdString(GeneralSettings::setupFootnote(this->model.settings.value().onboardingCompleted)));
    };
    show();
    connect(&model.settings, &StoredSettings::changed, this, show);
    connect(button_, &QPushButton::clicked, this, [this] {
        this->model.startOnboarding();
        MainWindowOpener::openMainWindow();
    });
}

// Status.

StatusSettingsSection::StatusSettingsSection(GeneralPaneModel& model, QWidget* parent)
    : SettingsSection("Status", parent), model(model) {
    restart_ = settingsButton("Restart Morrowlake", {"restart-morrowlake", {}, {}, {}}, this);
    addRow(restart_);
    status_ = new WrapLabel;
    addRow(labelledValue("Morrowlake", status_, this));
    database_ = new WrapLabel;
    database_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    addRow(labelledValue("Database", database_, this));

    show();
    // The summary follows the load state, the capture wiring, the collectors and the settings.
    connect(&model, &GeneralPaneModel::changed, this, [this](GeneralPaneModel::Field field) {
        if (field == GeneralPaneModel::Field::status) show();
    });
    connect(restart_, &QPushButton::clicked, this, [this] { this->model.relaunch(); });
}

void StatusSettingsSection::show() {
    status_->setText(QString::fromStdString(model.statusSummary()));
    database_->setText(QString::fromStdString(model.databasePath()));
}

// Support.

SupportSettingsSection::SupportSettingsSection(GeneralPaneModel& model, QWidget* parent)
    : SettingsSection("Support", parent), model(model) {
    setObjectName(GeneralSettings::supportAnchor);
    report_ = settingsButton("Create diagnostic report…",
                     {"create-diagnostic-report", "Create a diagnostic report to send to support", {}, {}}, this);
    addRow(report_);
    addRow(new SettingsFootnote(footnoteText(), this));
    connect(report_, &QPushButton::clicked, this, [this] { this->model.presentDiagnosticReport(); });
}

QString SupportSettingsSection::footnoteText() {
    return QString::fromStdString("A plain-text report for " + SupportContact::email() +
                                  ", made on this computer. You read it before you " +
                                  "copy, save or email it; it never leaves on its own.");
}

}  // namespace morrowlake
