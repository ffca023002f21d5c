#include "App/UI/MorrowlakeApp.hpp"

#include <QAction>
#include <QCursor>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Shell/ApplicationInstance.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/Relauncher.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/Startup/StartupServices.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/FileDialogFolderChooser.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/NativeWindowLoss.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/MainWindow/MainWindow.hpp"
#include "App/UI/MenuBar/MenuBarGlyph.hpp"
#include "App/UI/MenuBar/MenuBarLabel.hpp"
#include "App/UI/MenuBar/MenuBarPanel.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"
#include "App/UI/QWindowRefreshWindow.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "App/UI/ViewParts.hpp"

namespace morrowlake {

namespace {
constexpr const char* windowTitle = "Morrowlake";

void activate(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

MorrowlakeCommands::MorrowlakeCommands(AppModel& model) : model_(model) {}

void MorrowlakeCommands::addTo(QMenu* menu) {
    QAction* settings = menu->addAction(QString::fromUtf8("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, [] {
        if (!MainWindowOpener::settingsOpener) return;
        MainWindowOpener::settingsOpener();
        if (MainWindowOpener::activateApplication) MainWindowOpener::activateApplication();
    });
    QAction* open = menu->addAction("Open Morrowlake");
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(open, &QAction::triggered, [] { MainWindowOpener::openMainWindow(); });
    QAction* exportActivity = menu->addAction(QString::fromUtf8("Export Activity…"));
    exportActivity->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E));
    // The command follows the load state.
    exportActivity->setEnabled(model_.loadState().value == AppModel::LoadState::ready);
    connect(&model_, &AppModel::changed, exportActivity, [this, exportActivity](AppModel::Field field) {
        if (field == AppModel::Field::loadState)
            exportActivity->setEnabled(model_.loadState().value == AppModel::LoadState::ready);
    });
    connect(exportActivity, &QAction::triggered, this, [this] { model_.presentExport(); });
    QAction* report = menu->addAction(QString::fromUtf8("Create Diagnostic Report…"));
    connect(report, &QAction::triggered, this, [this] { model_.presentDiagnosticReport(); });
    menu->addSeparator();
    QAction* quit = menu->addAction("Quit Morrowlake");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, [] { AppTermination::requestQuit(); });
}

MorrowlakeApp::MorrowlakeApp(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--open-main") == 0) opensMainWindow = true;
    }
    ApplicationInstance::claimOrExit();
    // Only the copy that stays loads the fonts and asks the desktop for its appearance: one that
    // hands over exits at once.
    TextStyle::install();
    Appearance::set(Appearance::Choice::none);
    Permissions::setFolderChooser(std::make_shared<FileDialogFolderChooser>());
    // Start-up may ask these before the window exists.
    StartupServices::sayAlreadyRunning = [](const std::string& message) {
        QMessageBox alert(QMessageBox::Information, "Morrowlake", QString::fromStdString(message), QMessageBox::Ok);
        alert.exec();
    };
    StartupServices::askToMoveKey = [] {
        QMessageBox offer;
        offer.setText("Move the database key into your keyring?");
        offer.setInformativeText(
            "Morrowlake keeps its database key in a file in your data folder, where anyone who can read your files "
            "can open the database. Your desktop now has a keyring, which keeps it safer.");
        QPushButton* move = offer.addButton("Move the key", QMessageBox::AcceptRole);
        offer.addButton("Keep the file", QMessageBox::RejectRole);
        offer.setDefaultButton(move);
        offer.exec();
        return offer.clickedButton() == move;
    };
    auto paths = AppPaths::live();
    auto access = std::make_shared<AccessBox>();
    model = std::make_unique<AppModel>(paths, std::make_shared<SystemClock>(), true, access);
    // The quit work is registered before start-up begins, so a quit during start-up still
    // shuts the model down once start-up has ended.
    AppModel* shared = model.get();
    MainTask<void>::startDetached(
        AppTermination::launch([shared] { return shared->shutdown(); }, [shared] { return shared->bootstrap(); }));
    // The developer snapshot mode, when the command line asks for it; nothing otherwise.
    MainThread::post([weak = QPointer<AppModel>(shared)] { SnapshotDriver::shared().runIfRequested(weak.data()); });

    // A window another program destroys is closed, and made anew when it is opened again.
    NativeWindowLoss::install();
    mainWindow_ = std::make_unique<QMainWindow>();
    mainWindow_->setObjectName("main");
    mainWindow_->setMinimumSize(960, 600);
    mainWindow_->resize(1200, 760);
    themeFollowingSettings(mainWindow_.get(), model->storedSettings());
    auto* content = new MainWindow(mainWindowParts(*model));
    mainWindow_->setCentralWidget(content);
    hoverDetailsSurface(content, 360);
    new WindowReader(content, [shared](QWidget* window) {
        shared->observeRefreshWindow(QWindowRefreshWindow::forWindow(window->windowHandle()));
        WindowPresentation::shared().registerWindow(window);
    });
    commands_ = std::make_unique<MorrowlakeCommands>(*model);
    commands_->addTo(mainWindow_->menuBar()->addMenu("Morrowlake"));
    auto* trayMenu = new QMenu(mainWindow_.get());
    commands_->addTo(trayMenu);

    QMainWindow* window = mainWindow_.get();
    // The navigation title, followed by the badge while there is one.
    auto badge = std::make_shared<std::optional<std::string>>();
    auto retitle = [window, content, badge] {
        QString title = content->navigationTitle();
        if (*badge && !(*badge)->empty()) title += QString::fromUtf8(" — ") + QString::fromStdString(**badge);
        window->setWindowTitle(title);
    };
    retitle();
    QObject::connect(content, &MainWindow::navigationTitleChanged, content, retitle);
    WindowPresentation::shared().showBadge = [badge, retitle](const std::optional<std::string>& shown) {
        *badge = shown;
        retitle();
    };
    MainWindowOpener::activateApplication = [window] { activate(window); };
    Relauncher::explain = [] {
        QMessageBox alert;
        alert.setText("Morrowlake could not restart itself.");
        alert.setInformativeText("Quit Morrowlake and open it again.");
        QPushButton* quit = alert.addButton("Quit Morrowlake", QMessageBox::AcceptRole);
        alert.addButton("Cancel", QMessageBox::RejectRole);
        alert.setDefaultButton(quit);
        alert.exec();
        return alert.clickedButton() == quit;
    };

    label_ = std::make_unique<MenuBarLabel>(menuBarParts(*model), [window] {
        Log::app().info("Opening the main window");
        window->show();
    }, trayMenu);
    label_->task();
    // With no tray to reach it from, the window is the only way in.
    if (opensMainWindow || !label_->isAvailable()) MainWindowOpener::openMainWindow();
}

MorrowlakeApp::~MorrowlakeApp() = default;

}  // namespace morrowlake
