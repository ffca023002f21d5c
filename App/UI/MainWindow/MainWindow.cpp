#include "App/UI/MainWindow/MainWindow.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Diagnostics/AppDiagnostics.hpp"
#include "App/Features/MainWindow/SidebarFooterRows.hpp"
#include "App/Features/Settings/Privacy/ExportModel.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Activity/ActivitySidebar.hpp"
#include "App/UI/Activity/ActivityView.hpp"
#include "App/UI/Controls/AccessQuickSwitch.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/FileReveal.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/MainWindow/SidebarFooter.hpp"
#include "App/UI/MainWindow/StartFailureView.hpp"
#include "App/UI/Onboarding/OnboardingSheet.hpp"
#include "App/UI/Settings/About/DiagnosticReportSheet.hpp"
#include "App/UI/Settings/Privacy/ExportSheet.hpp"
#include "App/UI/Settings/SettingsPanes.hpp"
#include "App/UI/Settings/SettingsView.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"

namespace morrowlake {

namespace {

// The activity page's label and total columns, in points.
constexpr int activityLabelWidth = 174;
constexpr int activityTotalWidth = 82;

// The owners of the window's three sheets in its sheet host.
const QString onboardingOwner = QStringLiteral("onboarding");
const QString diagnosticReportOwner = QStringLiteral("diagnosticReport");
const QString exportOwner = QStringLiteral("exportSheet");

// The detail column clips what overflows it instead of widening the window: it asks only for
// its own minimum width, never for its content's.
class ClippedColumn : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return {MainWindow::detailMinimumWidth, 0}; }
};

// The line between sidebar and detail: the splitter's handle drawn as a divider.
class DividerHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Appearance::label(Appearance::Label::quaternary));
    }
};

class DividedSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new DividerHandle(orientation(), this); }
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    foregroundStyle(line, Appearance::Label::quaternary);
    return line;
}

// The sheet's view with the theme of the current settings.
QWidget* themed(QWidget* content, const AppModel& model) {
    theme(content, Theme::forSettings(model.settings()));
    return content;
}

}  // namespace

SetupNoticeRow::SetupNoticeRow(std::function<void()> review, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent),
      text_(new WrapLabel({}, this)),
      review_(new QPushButton("Review startup settings", this)),
      dismiss_(new QToolButton(this)) {
    Accessibility{QStringLiteral("setup-notice"), {}, {}, {}}.applyTo(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);
    text_->setFont(TextStyle::font(TextStyle::callout));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dismiss_->setAutoRaise(true);
    dismiss_->setIcon(SymbolIcon::icon("xmark", [] { return Appearance::label(Appearance::Label::secondary); }));
    Accessibility{{}, QStringLiteral("Dismiss setup notice"), {}, QStringLiteral("Dismiss setup notice")}.applyTo(dismiss_);
    row->addWidget(text_, 1, Qt::AlignTop);
    row->addStretch(0);
    row->addWidget(review_, 0, Qt::AlignTop);
    row->addWidget(dismiss_, 0, Qt::AlignTop);
    connect(review_, &QPushButton::clicked, this, [review = std::move(review)] { review(); });
    connect(dismiss_, &QToolButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
}

void SetupNoticeRow::setText(const std::string& notice) { text_->setText(QString::fromStdString(notice)); }

MainWindow::MainWindow(AppModel& model, QWidget* parent) : MainWindow(model, UserDefaults::standard(), {}, parent) {}

MainWindow::MainWindow(AppModel& model, std::shared_ptr<UserDefaults> defaults, Operations operations, QWidget* parent)
    : QWidget(parent),
      model(model),
      defaults_(std::move(defaults)),
      operations_(std::move(operations)),
      splitter_(new DividedSplitter(Qt::Horizontal, this)),
      sidebar_(new QWidget(splitter_)),
      detail_(new ClippedColumn(splitter_)) {
    setObjectName("main-window");
    // The navigator reaches every view inside without being handed down.
    ViewEnvironment::set<Navigator*>(this, &model.navigator);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(splitter_);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    connect(&Appearance::shared(), &Appearance::changed, splitter_, [splitter = splitter_] {
        if (QSplitterHandle* handle = splitter->handle(1)) handle->update();
    });

    sidebar_->setObjectName("sidebar");
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    sidebar_->setMaximumWidth(sidebarMaximumWidth);
    auto* sidebarStack = new QVBoxLayout(sidebar_);
    sidebarStack->setContentsMargins(0, 0, 0, 0);
    sidebarStack->setSpacing(0);
    activitySidebar_ = new ActivitySidebar(model.activity, model.navigator,
                                           [owner = &model] { return owner->isPresentationVisible(); }, sidebar_);
    footer_ = new SidebarFooter(
        model.captureStatus(), model.storedSettings(), model.navigator,
        new AccessQuickSwitch(model.accessPane(), [owner = &model] { openSettings(owner->navigator, SettingsPane::access); }),
        sidebar_);
    sidebarStack->addWidget(activitySidebar_, 1);
    sidebarStack->addWidget(footer_, 0);

    detail_->setObjectName("detail");
    auto* detailStack = new QVBoxLayout(detail_);
    detailStack->setContentsMargins(0, 0, 0, 0);
    detailStack->setSpacing(0);
    notice_ = new SetupNoticeRow([this] { openSettings(this->model.navigator, SettingsPane::general); },
                                 [this] { this->model.setSetupNotice(std::nullopt); }, detail_);
    noticeDivider_ = divider(detail_);
    content_ = new QStackedWidget(detail_);
    activity_ = new ActivityView(model, model.activity, activityLabelWidth, activityTotalWidth, content_);
    settings_ = new SettingsView(
        model.settingsWindow(), [owner = &model](SettingsPane pane) { return makeSettingsPane(pane, *owner); }, content_);
    failure_ = new StartFailureView([this](StartFailureAction action) { act(action); }, content_);
    content_->addWidget(activity_);
    content_->addWidget(settings_);
    content_->addWidget(failure_);
    detailStack->addWidget(notice_);
    detailStack->addWidget(noticeDivider_);
    detailStack->addWidget(content_, 1);

    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({sidebarIdealWidth, detailMinimumWidth + 300});

    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        switch (field) {
            case AppModel::Field::loadState:
            case AppModel::Field::requiresRelaunch: showDetail(); break;
            case AppModel::Field::setupNotice: showNotice(); break;
            case AppModel::Field::onboarding:
            case AppModel::Field::diagnosticReport:
            case AppModel::Field::exportSheet: syncSheets(); break;
            // The open tracker editor's catalogue loop runs only while the window is seen.
            case AppModel::Field::isPresentationVisible: activitySidebar_->visibilityChanged(); break;
            default: break;
        }
    });
    connect(&model.navigator, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::section) sectionChanged();
    });
    // The snapshot run forces a section; its reset to none leaves the window where it is.
    connect(&SnapshotDriver::shared(), &SnapshotDriver::changed, this, [this](SnapshotDriver::Field field) {
        if (field != SnapshotDriver::Field::forcedSection) return;
        if (const std::optional<MainWindowSection>& forced = SnapshotDriver::shared().forcedSection.get())
            this->model.navigator.section = *forced;
    });
    showDetail();
    showNotice();
}

MainWindow::~MainWindow() = default;

std::string MainWindow::storedSection() const {
    return defaults_->string(sectionKey).value_or(std::string(rawValue(MainWindowSection::activity)));
}

QString MainWindow::navigationTitle() const {
    return model.navigator.section == MainWindowSection::settings ? QStringLiteral("Settings") : QStringLiteral("Activity");
}

void MainWindow::showDetail() {
    const AppModel::LoadState& state = model.loadState();
    shownDetail_ = mainWindowDetail(state.value == AppModel::LoadState::failed, model.requiresRelaunch(),
                                    model.navigator.section);
    switch (shownDetail_) {
        case MainWindowDetail::startFailure:
            failure_->show(state.message, model.requiresRelaunch(), state.offersKeyFile);
            content_->setCurrentWidget(failure_);
            break;
        case MainWindowDetail::settings: content_->setCurrentWidget(settings_); break;
        case MainWindowDetail::activity: content_->setCurrentWidget(activity_); break;
    }
}

void MainWindow::showNotice() {
    const std::optional<std::string>& notice = model.setupNotice();
    if (notice) notice_->setText(*notice);
    notice_->setVisible(notice.has_value());
    noticeDivider_->setVisible(notice.has_value());
}

void MainWindow::sectionChanged() {
    defaults_->set(sectionKey, std::string(rawValue(model.navigator.section)));
    showDetail();
    Q_EMIT navigationTitleChanged();
}

void MainWindow::syncSheets() {
    // The host belongs to the window this view is shown in; a hidden view states its sheets
    // when it comes on screen.
    if (!onScreen_) return;
    SheetHost& host = SheetHost::of(this);
    AppModel* owner = &model;
    std::optional<SheetHost::Sheet> onboarding;
    if (const std::shared_ptr<OnboardingModel>& session = model.onboarding()) {
        // Closing asks the model, which keeps a session that is finishing: the sheet stays.
        onboarding = SheetHost::Sheet{QString::fromStdString(session->id()),
                                      [owner, session] { return themed(new OnboardingSheet(*owner, session), *owner); },
                                      [owner] { owner->dismissOnboarding(); }};
    }
    host.setSheet(onboardingOwner, std::move(onboarding));
    std::optional<SheetHost::Sheet> report;
    if (const std::shared_ptr<DiagnosticReportModel>& session = model.diagnosticReport()) {
        report = SheetHost::Sheet{QString::fromStdString(session->id),
                                  [owner, session] { return themed(new DiagnosticReportSheet(session), *owner); },
                                  [owner] { owner->setDiagnosticReport(nullptr); }};
    }
    host.setSheet(diagnosticReportOwner, std::move(report));
    std::optional<SheetHost::Sheet> exporting;
    if (const std::shared_ptr<ExportModel>& session = model.exportSheet()) {
        exporting = SheetHost::Sheet{QString::fromStdString(session->id),
                                     [owner, session] { return themed(new ExportSheet(session, owner->exportSources()), *owner); },
                                     [owner] { owner->setExportSheet(nullptr); }};
    }
    host.setSheet(exportOwner, std::move(exporting));
}

void MainWindow::act(StartFailureAction action) {
    switch (action) {
        case StartFailureAction::restart:
        case StartFailureAction::tryAgain: {
            // Not the window's: the retry runs to its end even when the window closes.
            MainTask<void> retry = operations_.retryBootstrap ? operations_.retryBootstrap() : model.retryBootstrap();
            MainTask<void>::startDetached(std::move(retry));
            break;
        }
        case StartFailureAction::keepKeyInFile: MainTask<void>::startDetached(model.keepKeyInFile()); break;
        case StartFailureAction::showSettingsFile: {
            const std::filesystem::path file = model.paths().settingsURL();
            if (operations_.revealFile) {
                operations_.revealFile(file);
            } else {
                FileReveal::reveal(file, this);
            }
            break;
        }
        case StartFailureAction::createDiagnosticReport: model.presentDiagnosticReport(); break;
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || onScreen_) return;
    onScreen_ = true;
    startTask();
    // The host shows its sheet with the window.
    syncSheets();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    onScreen_ = false;
    starting_ = false;
    ++showing_;
}

void MainWindow::startTask() {
    // A route made before the window came on screen wins over the remembered section.
    if (!model.navigator.hasExplicitRoute) model.navigator.section = restoredSection(storedSection());
    ++showing_;
    starting_ = true;
    std::function<MainTask<void>()> bootstrap = operations_.bootstrap;
    if (!bootstrap) bootstrap = [owner = &model] { return owner->bootstrap(); };
    MainTask<void>::startDetached(start(QPointer<MainWindow>(this), &model, std::move(bootstrap), showing_));
}

MainTask<void> MainWindow::start(QPointer<MainWindow> self, AppModel* model, std::function<MainTask<void>()> bootstrap,
                                 std::uint64_t showing) {
    // Start-up runs to its end whatever happens to the window; only what follows is the window's.
    MainTask<void> starting = bootstrap();
    co_await std::move(starting);
    if (!self || self->showing_ != showing) co_return;
    self->starting_ = false;
    model->activity.loadSaved(model->paths());
}

}  // namespace morrowlake
