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
#include "App/Features/MainWindow/MainWindowModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/MainWindow/SidebarFooterRows.hpp"
#include "App/Features/Settings/Privacy/ExportModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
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
QWidget* themed(QWidget* content, const StoredSettings& settings) {
    theme(content, Theme::forSettings(settings.value()));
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

MainWindow::MainWindow(Parts parts, QWidget* parent)
    : MainWindow(std::move(parts), UserDefaults::standard(), {}, parent) {}

MainWindow::MainWindow(Parts parts, std::shared_ptr<UserDefaults> defaults, Operations operations, QWidget* parent)
    : QWidget(parent),
      parts_(std::move(parts)),
      model_(parts_.window),
      navigator_(parts_.navigator),
      defaults_(std::move(defaults)),
      operations_(std::move(operations)),
      splitter_(new DividedSplitter(Qt::Horizontal, this)),
      sidebar_(new QWidget(splitter_)),
      detail_(new ClippedColumn(splitter_)) {
    setObjectName("main-window");
    // The navigator reaches every view inside without being handed down.
    ViewEnvironment::set<Navigator*>(this, &navigator_);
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
    activitySidebar_ = new ActivitySidebar(parts_.activity, navigator_,
                                           [owner = &model_] { return owner->isPresentationVisible.get(); }, sidebar_);
    footer_ = parts_.footer(sidebar_);
    sidebarStack->addWidget(activitySidebar_, 1);
    sidebarStack->addWidget(footer_, 0);

    detail_->setObjectName("detail");
    auto* detailStack = new QVBoxLayout(detail_);
    detailStack->setContentsMargins(0, 0, 0, 0);
    detailStack->setSpacing(0);
    notice_ = new SetupNoticeRow([this] { openSettings(navigator_, SettingsPane::general); },
                                 [this] { model_.operations().dismissSetupNotice(); }, detail_);
    noticeDivider_ = divider(detail_);
    content_ = new QStackedWidget(detail_);
    activity_ =
        new ActivityView(parts_.activityPage, parts_.activity, activityLabelWidth, activityTotalWidth, content_);
    settings_ = parts_.settingsPage(content_);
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

    connect(&model_, &MainWindowModel::changed, this, [this](MainWindowModel::Field field) {
        switch (field) {
            case MainWindowModel::Field::startFailure:
            case MainWindowModel::Field::requiresRelaunch: showDetail(); break;
            case MainWindowModel::Field::setupNotice: showNotice(); break;
            case MainWindowModel::Field::onboarding:
            case MainWindowModel::Field::diagnosticReport:
            case MainWindowModel::Field::exportSheet: syncSheets(); break;
            // The open tracker editor's catalogue loop runs only while the window is seen.
            case MainWindowModel::Field::isPresentationVisible: activitySidebar_->visibilityChanged(); break;
        }
    });
    connect(&navigator_, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::section) sectionChanged();
    });
    // The snapshot run forces a section; its reset to none leaves the window where it is.
    connect(&SnapshotDriver::shared(), &SnapshotDriver::changed, this, [this](SnapshotDriver::Field field) {
        if (field != SnapshotDriver::Field::forcedSection) return;
        if (const std::optional<MainWindowSection>& forced = SnapshotDriver::shared().forcedSection.get())
            navigator_.section = *forced;
    });
    showDetail();
    showNotice();
}

MainWindow::~MainWindow() {
    // A window closed by its destruction gets no hide event of its own.
    if (onScreen_) model_.hidden();
}

std::string MainWindow::storedSection() const {
    return defaults_->string(sectionKey).value_or(std::string(rawValue(MainWindowSection::activity)));
}

QString MainWindow::navigationTitle() const {
    return navigator_.section == MainWindowSection::settings ? QStringLiteral("Settings") : QStringLiteral("Activity");
}

void MainWindow::showDetail() {
    const std::optional<MainWindowModel::StartFailure>& failed = model_.startFailure.get();
    shownDetail_ = mainWindowDetail(failed.has_value(), model_.requiresRelaunch, navigator_.section);
    switch (shownDetail_) {
        case MainWindowDetail::startFailure: {
            const MainWindowModel::StartFailure failure = failed.value_or(MainWindowModel::StartFailure{});
            failure_->show(failure.message, model_.requiresRelaunch, failure.offersKeyFile);
            content_->setCurrentWidget(failure_);
            break;
        }
        case MainWindowDetail::settings: content_->setCurrentWidget(settings_); break;
        case MainWindowDetail::activity: content_->setCurrentWidget(activity_); break;
    }
}

void MainWindow::showNotice() {
    const std::optional<std::string>& notice = model_.setupNotice.get();
    if (notice) notice_->setText(*notice);
    notice_->setVisible(notice.has_value());
    noticeDivider_->setVisible(notice.has_value());
}

void MainWindow::sectionChanged() {
    defaults_->set(sectionKey, std::string(rawValue(navigator_.section)));
    showDetail();
    Q_EMIT navigationTitleChanged();
}

void MainWindow::syncSheets() {
    // The host belongs to the window this view is shown in; a hidden view states its sheets
    // when it comes on screen.
    if (!onScreen_) return;
    SheetHost& host = SheetHost::of(this);
    const MainWindowModel* owner = &model_;
    const StoredSettings* settings = &parts_.settings;
    std::optional<SheetHost::Sheet> onboarding;
    if (const std::shared_ptr<OnboardingModel>& session = model_.onboarding.get()) {
        // Closing asks the model, which keeps a session that is finishing: the sheet stays.
        onboarding = SheetHost::Sheet{
            QString::fromStdString(session->id()),
            [make = parts_.onboardingSheet, settings, session] { return themed(make(session), *settings); },
            [owner] { owner->operations().dismissOnboarding(); }};
    }
    host.setSheet(onboardingOwner, std::move(onboarding));
    std::optional<SheetHost::Sheet> report;
    if (const std::shared_ptr<DiagnosticReportModel>& session = model_.diagnosticReport.get()) {
        report = SheetHost::Sheet{
            QString::fromStdString(session->id),
            [make = parts_.diagnosticReportSheet, settings, session] { return themed(make(session), *settings); },
            [owner] { owner->operations().closeDiagnosticReport(); }};
    }
    host.setSheet(diagnosticReportOwner, std::move(report));
    std::optional<SheetHost::Sheet> exporting;
    if (const std::shared_ptr<ExportModel>& session = model_.exportSheet.get()) {
        exporting = SheetHost::Sheet{
            QString::fromStdString(session->id),
            [make = parts_.exportSheet, settings, session] { return themed(make(session), *settings); },
            [owner] { owner->operations().closeExport(); }};
    }
    host.setSheet(exportOwner, std::move(exporting));
}

void MainWindow::act(StartFailureAction action) {
    switch (action) {
        case StartFailureAction::restart:
        case StartFailureAction::tryAgain: {
            // Not the window's: the retry runs to its end even when the window closes.
            MainTask<void> retry =
                operations_.retryBootstrap ? operations_.retryBootstrap() : model_.operations().retryBootstrap();
            MainTask<void>::startDetached(std::move(retry));
            break;
        }
        case StartFailureAction::keepKeyInFile:
            MainTask<void>::startDetached(model_.operations().keepKeyInFile());
            break;
        case StartFailureAction::showSettingsFile: {
            const std::filesystem::path file = model_.settingsFile();
            if (operations_.revealFile) {
                operations_.revealFile(file);
            } else {
                FileReveal::reveal(file, this);
            }
            break;
        }
        case StartFailureAction::createDiagnosticReport: model_.operations().presentDiagnosticReport(); break;
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || onScreen_) return;
    onScreen_ = true;
    // A route made before the window came on screen wins over the remembered section.
    if (!navigator_.hasExplicitRoute) navigator_.section = restoredSection(storedSection());
    model_.shown();
    // The host shows its sheet with the window.
    syncSheets();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    onScreen_ = false;
    model_.hidden();
}

}  // namespace morrowlake
