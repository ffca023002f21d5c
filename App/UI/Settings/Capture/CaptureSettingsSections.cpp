#include "App/UI/Settings/Capture/CaptureSettingsSections.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/FileReveal.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

namespace {


QWidget* line(QWidget* parent, int spacing, QHBoxLayout** layout) {
    auto* box = new QWidget(parent);
    *layout = new QHBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return box;
}

QPushButton* makeButton(const QString& title, const QString& label, QWidget* parent, bool small = false) {
    auto* made = new QPushButton(title, parent);
    made->setAccessibleName(label);
    if (small) made->setFont(Typography::caption());
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return made;
}

// A label text in the caption font's fixed-width variant, selectable for copying.
QLabel* monospacedValue(const QString& text, QWidget* parent) {
    auto* value = new QLabel(text, parent);
    value->setTextFormat(Qt::PlainText);
    value->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return value;
}

// A labelled row's label: its symbol in the secondary colour, then its title.
void addRowLabel(QHBoxLayout* layout, std::string_view symbol, QLabel* title) {
    auto* icon = new IgnoreRowIcon(SymbolIcon::icon(symbol, [] { return Appearance::label(Appearance::Label::secondary); }));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

void showStyle(QLabel* label, bool secondary) {
    foregroundStyle(label, secondary ? Appearance::Label::secondary : Appearance::Label::primary);
}

// The picks, each reviewed for its watch cost first, as the onboarding's folder step does.
void chooseFolders(const CaptureStatusModel& capture) { PaneRules::start(capture.addReviewedFolders()); }

// A capture switch's write: the save, after which the running collectors follow (its result is
// not used), so the switch moves only once that went through.
std::function<void(bool)> savingAndRestarting(StoredSettings& settings, bool Settings::*field) {
    const StoredSettings* owner = &settings;
    return [owner, field](bool wanted) {
        PaneRules::start(owner->updateAndRestart([field, wanted](Settings& changed) { changed.*field = wanted; }));
    };
}

}  // namespace

void observeCapture(QWidget* view, CaptureStatusModel& capture, StoredSettings& settings, std::function<void()> show) {
    QObject::connect(&capture, &CaptureStatusModel::changed, view, show);
    QObject::connect(&settings, &StoredSettings::changed, view, show);
}

// Leading-elided text.

LeadingElidedLabel::LeadingElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setToolTip(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize LeadingElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QString::fromUtf8("\u2026")) * 3, fontMetrics().height()};
}

void LeadingElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideLeft, area.width()));
}

// Collector rows.

CollectorRowView::CollectorRowView(CollectorKind kind, QWidget* parent) : QWidget(parent), kind(kind) {
    Accessibility{QString("collector-") + QString::fromUtf8(kind.rawValue().data(), int(kind.rawValue().size())), {}, {}, {}}
        .applyTo(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title_ = new QLabel(QString::fromUtf8(kind.displayName().data(), int(kind.displayName().size())), this);
    addRowLabel(layout, CapturePaneRules::symbol(kind), title_);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_, 0, Qt::AlignVCenter);
    button_ = makeButton({}, {}, this, true);
    button_->hide();
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (action_) Q_EMIT pressed(*action_);
    });
}

void CollectorRowView::show(const CapturePaneRules::CollectorRow& row) {
    status_->setText(QString::fromStdString(row.status));
    secondary_ = row.secondary;
    showStyle(status_, secondary_);
    action_ = row.button ? std::optional(row.button->action) : std::nullopt;
    if (row.button) {
        button_->setText(QString::fromStdString(row.button->title));
        button_->setAccessibleName(QString::fromStdString(row.button->accessibilityLabel));
    }
    button_->setVisible(row.button.has_value());
}

CollectorsSection::CollectorsSection(CaptureStatusModel& capture, StoredSettings& settings,
                                     std::function<void(CollectorKind)> grant, QWidget* parent)
    : SettingsSection("Collectors", parent), capture(capture), settings(settings), grant_(std::move(grant)) {
    record_ = settingsSwitch(
        settings, "Record activity", [](const Settings& stored) { return stored.captureEnabled; },
        savingAndRestarting(settings, &Settings::captureEnabled), this);
    Accessibility{"capture-enabled", {}, {}, {}}.applyTo(record_);
    addRow(record_);
    headline_ = new SettingsFootnote({}, this);
    addRow(headline_);
    auto* rows = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 4, 0, 4);
    rowsLayout_->setSpacing(6);
    addRow(rows);
    permissions_ = new SettingsFootnote(qtText(CapturePaneRules::permissionsFootnote), this);
    addRow(permissions_);
    show();
    observeCapture(this, capture, settings, [this] { show(); });
}

std::vector<CollectorRowView*> CollectorsSection::rows() const {
    std::vector<CollectorRowView*> shownRows;
    for (CollectorKind kind : CollectorKind::allCases())
        if (CollectorRowView* view = row(kind)) shownRows.push_back(view);
    return shownRows;
}

CollectorRowView* CollectorsSection::row(CollectorKind kind) const {
    auto found = rows_.find(kind);
    return found == rows_.end() ? nullptr : found->second;
}

void CollectorsSection::show() {
    const CaptureStatusModel::Status& status = capture.value();
    headline_->setText(qtText(status.summary.detail()));
    const std::vector<CapturePaneRules::CollectorRow> wanted = CapturePaneRules::collectorRows(
        status.collectors, settings.value().captureEnabled, status.running && status.paused);
    // A collector that has reported keeps its row; one whose status went away loses it.
    for (auto it = rows_.begin(); it != rows_.end();) {
        const bool kept = std::any_of(wanted.begin(), wanted.end(), [&](const auto& row) { return row.kind == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        it->second->hide();
        rowsLayout_->removeWidget(it->second);
        it->second->deleteLater();
        it = rows_.erase(it);
    }
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        const CapturePaneRules::CollectorRow& wantedRow = wanted[index];
        CollectorRowView*& view = rows_[wantedRow.kind];
        if (!view) {
            view = new CollectorRowView(wantedRow.kind, this);
            connect(view, &CollectorRowView::pressed, this, [this, kind = wantedRow.kind](auto action) {
                if (action == CapturePaneRules::RowButton::chooseFolders) {
                    chooseFolders(this->capture);
                } else if (grant_) {
                    grant_(kind);
                }
            });
            // Rows come in the collectors' order whatever order they report in.
            rowsLayout_->insertWidget(static_cast<int>(index), view);
        }
        view->show(wantedRow);
    }
}

// Recovery of window titles.

AccessibilityRecoverySection::AccessibilityRecoverySection(CaptureStatusModel& capture, QWidget* parent)
    : SettingsSection(CapturePaneRules::recoveryTitle, parent), capture(capture) {
    addRow(new SettingsFootnote(qtText(CapturePaneRules::recoveryNotAuthorised), this));
    addRow(new SettingsFootnote(qtText(CapturePaneRules::recoverySteps), this));
    running_ = monospacedValue(QString::fromStdString(AccessHelper::runningExecutable().string()), this);
    addRow(labelledValue("Running app", running_, this));
    QHBoxLayout* layout = nullptr;
    QWidget* buttons = line(this, 8, &layout);
    reveal_ = makeButton(qtText(CapturePaneRules::showInFinder), qtText(CapturePaneRules::showInFinder), buttons);
    check_ = makeButton("Check again", "Check again", buttons);
    restart_ = makeButton("Restart Morrowlake", "Restart Morrowlake", buttons);
    layout->addWidget(reveal_);
    layout->addWidget(check_);
    layout->addWidget(restart_);
    layout->addStretch(1);
    addRow(buttons);
    connect(reveal_, &QPushButton::clicked, this, [this] { FileReveal::reveal(AccessHelper::runningExecutable(), this); });
    const CaptureStatusModel* owner = &capture;
    connect(check_, &QPushButton::clicked, this, [owner] { PaneRules::start(owner->refresh()); });
    connect(restart_, &QPushButton::clicked, this, [owner] { owner->relaunch(); });
}

// The GNOME Shell extension.

GnomeExtensionSection::GnomeExtensionSection(CaptureStatusModel& capture,
                                             std::shared_ptr<platform::gnome::GnomeShellExtensionInstaller> installer,
                                             QWidget* parent)
    : SettingsSection(CapturePaneRules::gnomeExtensionTitle, parent), capture(capture), installer_(std::move(installer)) {
    if (!installer_) installer_ = std::make_shared<platform::gnome::GnomeShellExtensionInstaller>();
    addRow(new SettingsFootnote(qtText(CapturePaneRules::gnomeExtensionExplanation), this));
    QHBoxLayout* layout = nullptr;
    QWidget* row = line(this, 8, &layout);
    addRowLabel(layout, "puzzlepiece.extension", new QLabel("Morrowlake extension", row));
    words_ = new QLabel(row);
    words_->setTextFormat(Qt::PlainText);
    layout->addWidget(words_, 0, Qt::AlignVCenter);
    button_ = makeButton({}, {}, row, true);
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    addRow(row);
    addRow(new SettingsFootnote(qtText(CapturePaneRules::gnomeExtensionStep), this));
    message_ = new SettingsFootnote({}, this);
    message_->hide();
    addRow(message_);
    connect(button_, &QPushButton::clicked, this, [this] { press(); });
}

void GnomeExtensionSection::refresh() {
    state_ = installer_->state();
    const CapturePaneRules::GnomeExtensionRow row = CapturePaneRules::gnomeExtensionRow(state_);
    words_->setText(QString::fromStdString(row.words));
    secondary_ = row.secondary;
    showStyle(words_, secondary_);
    if (row.button) {
        button_->setText(QString::fromStdString(row.button->title));
        button_->setAccessibleName(QString::fromStdString(row.button->accessibilityLabel));
    }
    button_->setVisible(row.button.has_value());
}

void GnomeExtensionSection::press() {
    using Outcome = platform::gnome::GnomeShellExtensionInstaller::Outcome;
    const bool installing = state_ == platform::gnome::GnomeShellExtensionInstaller::State::notInstalled;
    const Outcome outcome = installing ? installer_->install() : installer_->enable();
    if (outcome.value == Outcome::notWritten)
        Log::app().error("The GNOME Shell extension was not installed: %{public}s", {outcome.reason});
    else if (outcome.value == Outcome::notEnabled)
        Log::app().notice("The GNOME Shell extension was not turned on: %{public}s", {outcome.reason});
    else if (outcome.value == Outcome::enabledAtLogin)
        Log::app().notice("The GNOME Shell extension starts at the next login: %{public}s", {outcome.reason});
    message_->setText(qtText(CapturePaneRules::gnomeExtensionMessage(installing, outcome)));
    message_->show();
    refresh();
    PaneRules::start(capture.refresh());
}

// Local agents.

LocalAgentsSection::LocalAgentsSection(StoredSettings& settings, ClaudeHookModel& hook, const std::string& home,
                                       QWidget* parent)
    : SettingsSection("Local agents", parent), settings(settings), hook_(hook) {
    codex_ = settingsSwitch(
        settings, "Track Codex", [](const Settings& stored) { return stored.codexWatchingEnabled; },
        savingAndRestarting(settings, &Settings::codexWatchingEnabled), this);
    codex_->setAccessibleName("Track Codex agent activity");
    addRow(codex_);

    QHBoxLayout* layout = nullptr;
    QWidget* hookRow = line(this, 8, &layout);
    addRowLabel(layout, "curlybraces", new QLabel("Claude Code hook", hookRow));
    words_ = new QLabel(hookRow);
    words_->setTextFormat(Qt::PlainText);
    layout->addWidget(words_, 0, Qt::AlignVCenter);
    install_ = makeButton(QString::fromUtf8("Install\u2026"), "Review and install the Claude Code hook", hookRow, true);
    remove_ = makeButton("Remove", "Remove the Claude Code hook", hookRow, true);
    layout->addWidget(install_, 0, Qt::AlignVCenter);
    layout->addWidget(remove_, 0, Qt::AlignVCenter);
    addRow(hookRow);

    sentence_ = new WrapLabel({}, this);
    sentence_->setFont(Typography::caption());
    foregroundStyle(sentence_, Appearance::Label::secondary);
    addRow(sentence_);
    message_ = new SettingsFootnote({}, this);
    addRow(message_);
    const std::string homeFolder = home.empty() ? AppPaths::homeDirectory().string() : home;
    file_ = monospacedValue(
        QString::fromStdString(OnboardingSteps::abbreviatingHome(hook.installer.settingsURL().string(), homeFolder)), this);
    addRow(labelledValue("Settings file", file_, this));

    connect(install_, &QPushButton::clicked, &hook, [&hook] { hook.review(); });
    connect(remove_, &QPushButton::clicked, &hook, [&hook] { hook.remove(); });
    connect(&hook, &ClaudeHookModel::changed, this, [this, homeFolder] {
        sentence_->setText(QString::fromStdString(OnboardingSteps::claudeStatusText(hook_.status.get(), homeFolder)));
        show();
    });
    sentence_->setText(QString::fromStdString(OnboardingSteps::claudeStatusText(hook.status.get(), homeFolder)));
    show();
}

void LocalAgentsSection::show() {
    const CapturePaneRules::HookRow row = CapturePaneRules::hookRow(hook_.status.get());
    words_->setText(QString::fromStdString(row.words));
    secondary_ = row.secondary;
    showStyle(words_, secondary_);
    install_->setVisible(row.install);
    remove_->setVisible(row.remove);
    const std::optional<std::string>& message = hook_.message.get();
    message_->setText(message ? QString::fromStdString(*message) : QString());
    message_->setVisible(message.has_value());
}

// Watched folders.

WatchedFolderRow::WatchedFolderRow(const QString& folder, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    path_ = new LeadingElidedLabel(folder, this);
    remove_ = makeButton("Remove", "Stop watching " + folder, this, true);
    layout->addWidget(path_, 1, Qt::AlignVCenter);
    layout->addWidget(remove_, 0, Qt::AlignVCenter);
    connect(remove_, &QPushButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
}

WatchedFoldersSection::WatchedFoldersSection(CaptureStatusModel& capture, StoredSettings& settings, QWidget* parent)
    : SettingsSection("Watched folders", parent), capture(capture), settings(settings) {
    empty_ = new SettingsFootnote(CapturePaneRules::noFolders, this);
    addRow(empty_);
    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    addRow(rowsBox_);
    add_ = makeButton(QString::fromUtf8("Add folder\u2026"), "Add a folder to watch", this);
    addRow(add_);
    restore_ = new SettingsFootnote(CapturePaneRules::restoreFootnote, this);
    addRow(restore_);
    noisy_ = new SettingsFootnote({}, this);
    addRow(noisy_);
    const CaptureStatusModel* owner = &capture;
    connect(add_, &QPushButton::clicked, this, [owner] { chooseFolders(*owner); });
    show();
    observeCapture(this, capture, settings, [this] { show(); });
}

std::vector<WatchedFolderRow*> WatchedFoldersSection::rows() const {
    const QList<WatchedFolderRow*> found = rowsBox_->findChildren<WatchedFolderRow*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

void WatchedFoldersSection::show() {
    const std::vector<std::string>& roots = settings.value().roots;
    empty_->setVisible(roots.empty());
    if (!rowsBuilt_ || roots != shownRoots_) {
        // The rows go on the next turn: a row's own Remove may be what changed the list.
        for (WatchedFolderRow* row : rows()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        const CaptureStatusModel* owner = &capture;
        for (const std::string& root : roots) {
            rowsLayout_->addWidget(new WatchedFolderRow(QString::fromStdString(root), [owner, root] {
                PaneRules::start(owner->removeRoot(root));
            }, rowsBox_));
        }
        rowsBox_->setVisible(!roots.empty());
        shownRoots_ = roots;
        rowsBuilt_ = true;
    }
    const CaptureStatusModel::Status& status = capture.value();
    const std::optional<std::string> noisy = CapturePaneRules::noisyFootnote(status.running, status.noisyDirectories);
    noisy_->setText(noisy ? QString::fromStdString(*noisy) : QString());
    noisy_->setVisible(noisy.has_value());
}

// Capture and its pause.

CaptureControlSection::CaptureControlSection(CaptureStatusModel& capture, StoredSettings& settings, QWidget* parent)
    : SettingsSection("Capture", parent), capture(capture), settings(settings) {
    off_ = new SettingsFootnote(CapturePaneRules::captureOffFootnote, this);
    addRow(off_);

    paused_ = new QWidget(this);
    auto* pausedLayout = new QVBoxLayout(paused_);
    pausedLayout->setContentsMargins(0, 0, 0, 0);
    pausedLayout->setSpacing(6);
    until_ = new QLabel(paused_);
    until_->setTextFormat(Qt::PlainText);
    until_->setFont(TextStyle::font(TextStyle::body, TextStyle::Variant::monospacedDigits));
    pausedLayout->addWidget(labelledValue("Paused until", until_, paused_));
    resume_ = makeButton("Resume now", "Resume capture now", paused_);
    pausedLayout->addWidget(resume_);
    addRow(paused_);

    QHBoxLayout* pauseLayout = nullptr;
    pauses_ = line(this, 8, &pauseLayout);
    hour_ = makeButton("Pause for an hour", "Pause capture for an hour", pauses_);
    tomorrow_ = makeButton("Pause until tomorrow", "Pause capture until tomorrow", pauses_);
    pauseLayout->addWidget(hour_, 0, Qt::AlignVCenter);
    pauseLayout->addWidget(tomorrow_, 0, Qt::AlignVCenter);
    pauseLayout->addStretch(1);
    addRow(pauses_);

    const CaptureStatusModel* owner = &capture;
    connect(resume_, &QPushButton::clicked, this, [owner] { PaneRules::start(owner->resume()); });
    connect(hour_, &QPushButton::clicked, this, [owner] { PaneRules::start(owner->pause(PauseDuration::oneHour)); });
    connect(tomorrow_, &QPushButton::clicked, this,
            [owner] { PaneRules::start(owner->pause(PauseDuration::untilTomorrow)); });
    show();
    observeCapture(this, capture, settings, [this] { show(); });
}

void CaptureControlSection::show() {
    const CaptureStatusModel::Status& status = capture.value();
    const CapturePaneRules::CaptureSection section =
        CapturePaneRules::captureSection(settings.value().captureEnabled, status.running, status.running && status.paused,
                                         status.pausedUntil, Calendar::current(), Locale::current());
    shown_ = section.value;
    off_->setVisible(section.value == CapturePaneRules::CaptureSection::captureOff);
    paused_->setVisible(section.value == CapturePaneRules::CaptureSection::paused);
    until_->setText(QString::fromStdString(section.pausedUntil));
    pauses_->setVisible(section.value == CapturePaneRules::CaptureSection::pauseButtons);
}

}  // namespace morrowlake
