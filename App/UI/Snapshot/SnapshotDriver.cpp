#include "App/UI/Snapshot/SnapshotDriver.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <exception>
#include <memory>
#include <system_error>

#include "App/Model/AppModel.hpp"
#include "App/Shell/AppTermination.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/UI/Kit/AnchoredPopover.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MaterialPainter.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "App/UI/ViewParts.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {
namespace {

std::vector<std::string> processArguments() {
    std::vector<std::string> arguments;
    if (!QCoreApplication::instance()) return arguments;
    for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
    return arguments;
}

MainTask<void> mainThreadSleep(std::chrono::milliseconds delay) {
    auto elapsed = std::make_shared<MainEvent>();
    MainThread::after(delay, [elapsed] { elapsed->set(); });
    co_await elapsed->wait();
}

bool isVisibleWindow(const QWidget* window) { return window->isVisible() && !window->isMinimized(); }

// Brought forward without taking the focus from whatever has it.
void orderFront(QWidget* window) {
    const bool withoutActivating = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->raise();
    window->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
}

std::string number(qreal value) { return QString::number(value, 'g', 15).toStdString(); }

void logDrawn(const std::string& name, const QWidget* window) {
    const auto descendants = static_cast<long>(window->findChildren<QWidget*>().size());
    const auto children = static_cast<long>(window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
    Log::app().notice(
        "snapshot %{public}s: window %{public}s %{public}s appearance %{public}s layer %{public}s sublayers %ld subviews %ld",
        {name, window->windowTitle().toStdString(), SnapshotDriver::frameText(window->frameGeometry()),
         Appearance::isDark() ? "dark" : "light", "yes", descendants, children});
}

void createFolder(const std::filesystem::path& folder) {
    try {
        FilePermissions::createDirectories(folder);
    } catch (const FileError& error) {
        // The writes that follow fail and say so, each with its name.
        Log::app().error("Could not create the snapshot folder: %{public}s", {FileError::describe(error.errorNumber())});
    }
}

// The popover over the model in a frameless tool window of its own, as the tray shows it.
QWidget* makeMenuBarPanel(AppModel& model) {
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel->setObjectName(SnapshotDriver::menuBarPanelName);
    if (MaterialPainter::windowsCanBeTranslucent()) panel->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* popover = new MenuBarPopover(menuBarParts(model), false, panel);
    layout->addWidget(popover);
    hoverDetailsSurface(popover, SnapshotDriver::menuBarHoverWidth);
    return panel;
}

// Gone without the popover's reset for a next opening: there is none, and at the process's end
// no loop would run the reset's task.
void discard(QWidget* panel) {
    if (!panel) return;
    if (auto* popover = panel->findChild<MenuBarPopover*>()) panel->removeEventFilter(popover);
    delete panel;
}

int fittingHeight(const QWidget* panel) {
    const auto* popover = panel->findChild<MenuBarPopover*>();
    if (!popover) return panel->sizeHint().height();
    const int height = popover->heightForWidth(MenuBarPopover::panelWidth);
    return height > 0 ? height : popover->sizeHint().height();
}

}  // namespace

SnapshotDriver& SnapshotDriver::shared() {
    static SnapshotDriver* driver = new SnapshotDriver();
    return *driver;
}

SnapshotDriver::SnapshotDriver() : arguments(processArguments), sleep(mainThreadSleep), writeWindow(frontWriter()) {}

std::function<void(const std::string&, const std::filesystem::path&)> SnapshotDriver::frontWriter() {
    return [this](const std::string& name, const std::filesystem::path& folder) { write(name, folder); };
}

std::optional<std::filesystem::path> SnapshotDriver::directory() {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (error) current = "/";
    return SnapshotSwitches::directory(shared().arguments(), current);
}

void SnapshotDriver::runIfRequested(AppModel* appModel) {
    std::optional<std::filesystem::path> folder = directory();
    if (!folder) return;
    model = appModel;
    MainTask<void>::startDetached(run(*folder));
}

MainTask<void> SnapshotDriver::run(std::filesystem::path folder) {
    failedImages_ = 0;
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    co_await SnapshotRun::perform(SnapshotSwitches::read(arguments(), current), folder, steps(folder));
}

SnapshotRun::Steps SnapshotDriver::steps(const std::filesystem::path& folder) {
    SnapshotRun::Steps steps;
    steps.createFolder = createFolder;
    // The window's own opener, installed by the tray, unless a test gave the driver one.
    steps.hasOpener = [this] { return static_cast<bool>(openMainWindow) || static_cast<bool>(MainWindowOpener::opener); };
    steps.openMainWindow = [this] {
        if (openMainWindow)
            openMainWindow();
        else if (MainWindowOpener::opener)
            MainWindowOpener::opener();
    };
    steps.activate = [] {
        for (QWidget* window : windowList()) {
            if (!isVisibleWindow(window)) continue;
            window->raise();
            window->activateWindow();
            return;
        }
    };
    steps.sleep = [this](std::chrono::milliseconds delay) { return sleep(delay); };
    steps.isStartingUp = [this] { return model && model->isBootstrapping(); };
    steps.dismissOnboarding = [this] {
        if (model) model->dismissOnboarding();
    };
    steps.sizeMainWindow = [](QSize size) {
        if (QWidget* window = firstWideWindow()) window->resize(size);
    };
    steps.setAppearance = [](Appearance::Choice choice) { Appearance::set(choice); };
    steps.setForcedSection = [this](std::optional<MainWindowSection> section) { forcedSection = section; };
    steps.capture = [this, folder](SnapshotStage stage, std::string suffix) {
        return capture(stage, std::move(suffix), folder);
    };
    steps.logWritten = [](const std::filesystem::path& written) {
        Log::app().notice("Snapshots written to %{private}s", {written});
    };
    steps.quit = [this] {
        if (failedImages_ > 0) AppTermination::exitCode = 1;
        AppTermination::requestQuit();
    };
    return steps;
}

MainTask<void> SnapshotDriver::capture(SnapshotStage stage, std::string suffix, std::filesystem::path folder) {
    switch (stage) {
        case SnapshotStage::days: co_await captureDays(suffix, folder); break;
        case SnapshotStage::overviewRanges: co_await captureOverviewRanges(suffix, folder); break;
        case SnapshotStage::trackers: co_await captureTrackers(suffix, folder); break;
        case SnapshotStage::onboarding: co_await captureOnboarding(suffix, folder); break;
        case SnapshotStage::settings: co_await captureSettings(suffix, folder); break;
        case SnapshotStage::diagnostics: co_await captureDiagnostics(suffix, folder); break;
        case SnapshotStage::exportSheet: co_await captureExport(suffix, folder); break;
        case SnapshotStage::menuBar: co_await captureMenuBar(suffix, folder); break;
    }
}

MainTask<void> SnapshotDriver::captureMenuBar(std::string suffix, std::filesystem::path folder) {
    if (!model) co_return;
    // The panel takes the application's appearance here: it becomes the suffix's.
    Appearance::set(suffix == "dark" ? Appearance::Choice::dark : Appearance::Choice::light);
    QPointer<QWidget> panel = makeMenuBarPanel(*model);
    // The popover holds the model: it goes with it, during the wait or after a menu-only run.
    const QMetaObject::Connection modelGone =
        connect(model.data(), &QObject::destroyed, this, [panel] { discard(panel); });
    panel->resize(int(menuBarPanelWidth), fittingHeight(panel));
    orderFront(panel);
    // The popover starts up and loads its glances meanwhile.
    co_await sleep(menuBarSettle);
    if (!panel || !model) {
        disconnect(modelGone);
        discard(panel);
        co_return;
    }
    panel->resize(panel->findChild<MenuBarPopover*>()->width(), fittingHeight(panel));
    write("menubar-" + suffix, folder, panel);
    if (SnapshotSwitches::contains(arguments(), SnapshotSwitches::menuOnlySwitch)) {
        if (previewPanel != panel) discard(previewPanel);
        previewPanel = panel;
        panel->show();
        panel->raise();
        panel->activateWindow();
    } else {
        disconnect(modelGone);
        discard(panel);
    }
}

void SnapshotDriver::failed(const std::string& name, const std::string& reason) {
    Log::app().error("Could not write snapshot %{public}s: %{public}s", {name, reason});
    ++failedImages_;
}

void SnapshotDriver::write(const std::string& name, const std::filesystem::path& folder, QWidget* given) {
    QWidget* window = given ? given : mainWindowCandidate();
    if (!window) {
        Log::app().error("No window to snapshot for %{public}s", {name});
        ++failedImages_;
        return;
    }
    orderFront(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QSizeF points = window->size();
    if (points.width() <= 1 || points.height() <= 1) {
        failed(name, "the window is 1 pt or less in width or height");
        return;
    }
    QImage image(pixelSize(points), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        failed(name, "the image could not be made");
        return;
    }
    image.setDevicePixelRatio(scale);
    // What the window leaves transparent shows its window colour.
    image.fill(window->palette().color(QPalette::Window));
    {
        QPainter painter(&image);
        window->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        // Its open popovers, where they stand over it.
        for (AnchoredPopover* popup : AnchoredPopover::visiblePopups(window)) {
            const QPoint offset = popup->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint());
            popup->render(&painter, offset, QRegion(), QWidget::DrawChildren);
        }
    }
    logDrawn(name, window);

    const int dotsPerMeter = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        failed(name, "the PNG could not be made: " + writer.errorString().toStdString());
        return;
    }
    try {
        // A fixed stem, renamed over its name: a link planted there is replaced, never followed.
        AtomicFile::write(folder / (name + ".png"), std::string_view(png.constData(), size_t(png.size())),
                          FilePermissions::fileMode);
    } catch (const FileError& error) {
        failed(name, FileError::describe(error.errorNumber()));
    } catch (const std::exception& error) {
        failed(name, error.what());
    }
}

QSize SnapshotDriver::pixelSize(QSizeF points) {
    return QSize(int(scale * std::floor(points.width())), int(scale * std::floor(points.height())));
}

std::string SnapshotDriver::frameText(const QRectF& frame) {
    return "{{" + number(frame.x()) + ", " + number(frame.y()) + "}, {" + number(frame.width()) + ", " +
           number(frame.height()) + "}}";
}

std::vector<QWidget*> SnapshotDriver::windowList() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    std::vector<QWidget*> windows;
    for (QWindow* handle : QGuiApplication::topLevelWindows()) {
        for (QWidget* widget : widgets) {
            if (widget->windowHandle() == handle) {
                windows.push_back(widget);
                break;
            }
        }
    }
    return windows;
}

QWidget* SnapshotDriver::firstWideWindow() {
    for (QWidget* window : windowList()) {
        // The window's own width: a window manager's side borders do not make a panel wide.
        if (isVisibleWindow(window) && window->width() > minimumWindowWidth) return window;
    }
    return nullptr;
}

QWidget* SnapshotDriver::mainWindowCandidate() {
    QWidget* window = firstWideWindow();
    if (!window) return nullptr;
    QDialog* sheet = SheetHost::of(window).attachedSheet();
    return sheet && sheet->isVisible() ? sheet : window;
}

void SnapshotDriver::resetForTesting() {
    forcedSection = std::nullopt;
    forcedSettingsPane = std::nullopt;
    forcedRange = std::nullopt;
    showsRangeCalendar = false;
    activityAnchor = std::nullopt;
    forcedDayKey = std::nullopt;
    forcesDaySelection = false;
    expandsClusters = false;
    openMainWindow = nullptr;
    model = nullptr;
    discard(previewPanel);
    previewPanel = nullptr;
    arguments = processArguments;
    sleep = mainThreadSleep;
    writeWindow = frontWriter();
    failedImages_ = 0;
}

}  // namespace morrowlake
