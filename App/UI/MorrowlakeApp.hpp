#pragma once

#include <QMainWindow>
#include <QObject>

#include <functional>
#include <memory>

#include "App/Model/AppModel.hpp"
#include "App/Shell/AppTermination.hpp"

class QMenu;
class QWidget;

namespace morrowlake {

class MenuBarLabel;

// The four commands and Quit, shared by the tray menu and the window's menu bar.
class MorrowlakeCommands : public QObject {
    Q_OBJECT
public:
    explicit MorrowlakeCommands(AppModel& model);
    void addTo(QMenu* menu);

private:
    AppModel& model_;
};

// The application value: claims the instance, builds the model and the two scenes.
class MorrowlakeApp {
public:
    MorrowlakeApp(int argc, char** argv);
    ~MorrowlakeApp();
    bool opensMainWindow = false;

private:
    void openMainWindowScene();

    AppDelegate appDelegate;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> mainWindow_;
    std::unique_ptr<MorrowlakeCommands> commands_;
    std::unique_ptr<MenuBarLabel> label_;
};

}  // namespace morrowlake
