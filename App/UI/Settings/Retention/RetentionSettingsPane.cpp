#include "App/UI/Settings/Retention/RetentionSettingsPane.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <exception>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Retention/RetentionRules.hpp"
#include "App/Features/Settings/Retention/RetentionModel.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/FileReveal.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {

namespace {

constexpr int sliderWidth = 200;
constexpr int daysWidth = 64;
constexpr const char* warningSymbol = "exclamationmark.triangle";


// A warning in the caption font and the accent, after the warning symbol as tall as its line.
MessageLine* warning(const QString& accessibilityLabel, QWidget* parent) {
    auto* line = new MessageLine(MessageLine::Kind::warning, Typography::caption(), parent);
    line->setSymbol(warningSymbol, QFontMetrics(Typography::caption()).height(), 4);
    Accessibility{{}, accessibilityLabel, {}, {}}.applyTo(line);
    return line;
}

}  // namespace

RetentionSettingsPane::RetentionSettingsPane(RetentionModel& model, QWidget* parent)
    : RetentionSettingsPane(model, Options{}, parent) {}

RetentionSettingsPane::RetentionSettingsPane(RetentionModel& model, Options options, QWidget* parent)
    : SettingsForm({}, parent), model(model), options_(std::move(options)) {
    appendSections({makeRawEvents(), makeLastPass(), makeDatabase()});
    redraw();
    connect(&model, &RetentionModel::changed, this, [this] { redraw(); });
}

RetentionSettingsPane::~RetentionSettingsPane() = default;

SettingsSection* RetentionSettingsPane::makeRawEvents() {
    // The model outlives the pane, and so a save still waiting when the pane goes.
    RetentionModel* owner = &model;
    slider_ = std::make_unique<RetentionSlider>(RetentionSlider::Services{
        [owner] { return RetentionRules::storedWindow(owner->settings()); },
        [owner](int64_t days) { return owner->setRetentionDays(static_cast<int>(days)); },
        options_.timer,
        [this] { redraw(); },
    });

    auto* section = new SettingsSection("Raw events");
    auto* keep = new QWidget(section);
    auto* keepLayout = new QHBoxLayout(keep);
    keepLayout->setContentsMargins(0, 0, 0, 0);
    keepLayout->addWidget(new QLabel("Keep for"), 1);
    sliderControl_ = new QSlider(Qt::Horizontal, keep);
    sliderControl_->setRange(RetentionSlider::minimumDays, RetentionSlider::maximumDays);
    sliderControl_->setSingleStep(1);
    sliderControl_->setPageStep(1);
    sliderControl_->setFixedWidth(sliderWidth);
    Accessibility{{}, "Raw retention in days", {}, {}}.applyTo(sliderControl_);
    keepLayout->addWidget(sliderControl_, 0, Qt::AlignVCenter);
    days_ = plainLabel();
    days_->setFont(TextStyle::font(TextStyle::body, TextStyle::Variant::monospacedDigits));
    days_->setFixedWidth(daysWidth);
    days_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keepLayout->addWidget(days_, 0, Qt::AlignVCenter);
    section->addRow(keep);
    section->addRow(new SettingsFootnote(rawRecordsFootnote, section));
    section->addRow(new SettingsFootnote(qtText(contextFootnote), section));

    connect(sliderControl_, &QSlider::valueChanged, this, [this](int value) { slider_->setRetentionBinding(value); });
    connect(sliderControl_, &QSlider::sliderPressed, this, [this] { slider_->setDragging(true); });
    connect(sliderControl_, &QSlider::sliderReleased, this, [this] { slider_->setDragging(false); });
    return section;
}

SettingsSection* RetentionSettingsPane::makeLastPass() {
    auto* section = new SettingsSection("Last purge");
    ran_ = plainLabel();
    section->addRow(labelledValue("Ran", ran_, section));
    purged_ = plainLabel();
    section->addRow(labelledValue("Days purged", purged_, section));
    events_ = plainLabel();
    eventsRow_ = labelledValue("Events removed", events_, section);
    section->addRow(eventsRow_);
    trigger_ = plainLabel();
    triggerRow_ = labelledValue("Triggered by", trigger_, section);
    section->addRow(triggerRow_);
    vacuum_ = plainLabel();
    section->addRow(labelledValue("Last full vacuum", vacuum_, section));
    warnings_ = new QWidget(section);
    warningRows_ = new QVBoxLayout(warnings_);
    warningRows_->setContentsMargins(0, 0, 0, 0);
    warningRows_->setSpacing(4);
    section->addRow(warnings_);

    auto* run = new QWidget(section);
    auto* runLayout = new QHBoxLayout(run);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->setSpacing(8);
    purge_ = settingsButton("Purge now", {"purge-now", "Run the retention purge now", {}, {}}, run);
    runLayout->addWidget(purge_, 0, Qt::AlignVCenter);
    purging_ = new QProgressBar(run);
    purging_->setRange(0, 0);
    purging_->setTextVisible(false);
    purging_->setFixedSize(64, 8);
    runLayout->addWidget(purging_, 0, Qt::AlignVCenter);
    waiting_ = plainLabel();
    waiting_->setText(RetentionRules::waitingForCleanup);
    waiting_->setFont(Typography::caption());
    foregroundStyle(waiting_, Appearance::Label::secondary);
    runLayout->addWidget(waiting_, 0, Qt::AlignVCenter);
    runLayout->addStretch(1);
    section->addRow(run);
    passFootnote_ = new SettingsFootnote(QString(), section);
    section->addRow(passFootnote_);

    // Not the pane's task: the purge runs to its end when another pane is chosen.
    connect(purge_, &QPushButton::clicked, this, [this] { MainTask<void>::startDetached(purge()); });
    return section;
}

SettingsSection* RetentionSettingsPane::makeDatabase() {
    auto* section = new SettingsSection("Database");
    size_ = plainLabel();
    section->addRow(labelledValue("Size", size_, section));
    budget_ = plainLabel();
    section->addRow(labelledValue("Budget", budget_, section));
    notice_ = warning("The database is over its budget", section);
    section->addRow(notice_);
    noticeFootnote_ = new SettingsFootnote(QString(), section);
    section->addRow(noticeFootnote_);
    location_ = plainLabel();
    QWidget* location = labelledValue("Location", location_, section);
    const QFont mono = TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced);
    for (QLabel* label : location->findChildren<QLabel*>()) label->setFont(mono);
    section->addRow(location);
    auto* reveal = settingsButton(qtText("Show in File Manager"),
                                  {"show-database", qtText("Show the database in the file manager"), {}, {}}, section);
    section->addRow(reveal);
    connect(reveal, &QPushButton::clicked, this, [this] {
        const std::filesystem::path& file = model.services().databaseFile;
        if (options_.reveal) {
            options_.reveal(file);
        } else {
            FileReveal::reveal(file, this);
        }
    });
    return section;
}

void RetentionSettingsPane::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    model.refresh();
}

MainTask<void> RetentionSettingsPane::purge() { return model.purge(); }

QString RetentionSettingsPane::lastRunText() const {
    return QString::fromStdString(RetentionRules::lastRunText(model.status()));
}

QString RetentionSettingsPane::purgedText() const {
    return QString::fromStdString(RetentionRules::purgedText(model.status()));
}

QString RetentionSettingsPane::vacuumText() const {
    return QString::fromStdString(RetentionRules::vacuumText(model.status(), model.lastVacuum()));
}

// A live measurement is read off the main thread; until it arrives the row waits with "—".
QString RetentionSettingsPane::sizeText() const {
    const bool measured = model.database() && model.measuredBytes().has_value();
    return QString::fromStdString(RetentionRules::sizeText(model.status(), measured,
                                                           [this] { return model.measuredBytes().value_or(0); }));
}

void RetentionSettingsPane::redraw() {
    if (!slider_) return;
    const Settings& settings = model.settings();
    const MaintenanceStatus& status = model.status();

    // A stored window outside the slider's range shows its own number beside a clamped thumb.
    PaneRules::quietly(sliderControl_, [&](QSlider* control) {
        control->setValue(static_cast<int>(std::clamp<int64_t>(slider_->shownWindow(), RetentionSlider::minimumDays,
                                                               RetentionSlider::maximumDays)));
    });
    days_->setText(QString::number(slider_->shownWindow()) + " days");

    ran_->setText(lastRunText());
    purged_->setText(purgedText());
    const std::optional<MaintenanceReport>& report = status.lastMaintenance;
    eventsRow_->setVisible(report.has_value());
    triggerRow_->setVisible(report.has_value());
    if (report) {
        events_->setText(QString::fromStdString(CountFormatting::count(report->deletedEvents)));
        trigger_->setText(QString::fromStdString(RetentionRules::triggerText(report->trigger)));
    }
    vacuum_->setText(vacuumText());

    while (QLayoutItem* item = warningRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& sentence : status.retentionWarnings()) {
        MessageLine* line = warning("Retention warning: " + QString::fromStdString(sentence), warnings_);
        line->say(sentence);
        warningRows_->addWidget(line);
    }
    warnings_->setVisible(warningRows_->count() > 0);

    const bool isPurging = model.isPurging();
    const std::optional<std::string>& purgeMessage = model.purgeMessage();
    purge_->setEnabled(!isPurging && model.canPurge());
    purging_->setVisible(isPurging);
    waiting_->setVisible(isPurging && status.isRunning);
    if (purgeMessage) {
        passFootnote_->setText(QString::fromStdString(*purgeMessage));
    } else if (!report) {
        passFootnote_->setText(qtText(RetentionRules::automaticCleanupFootnote));
    }
    passFootnote_->setVisible(purgeMessage.has_value() || !report);

    size_->setText(sizeText());
    budget_->setText(QString::fromStdString(RetentionRules::budgetText(settings)));
    const RetentionRules::Notice notice = RetentionRules::overBudgetNotice(settings, status);
    notice_->setVisible(notice.kind == RetentionRules::Notice::Kind::warning);
    noticeFootnote_->setVisible(notice.kind == RetentionRules::Notice::Kind::footnote);
    notice_->setText(QString::fromStdString(notice.text));
    noticeFootnote_->setText(QString::fromStdString(notice.text));
    location_->setText(QString::fromStdString(model.services().databasePath));
}

}  // namespace morrowlake
