#pragma once

#include <QIcon>
#include <QWidget>

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Capture/InstalledApps.hpp"
#include "App/Shell/KeyedTask.hpp"

class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace morrowlake {

class IgnoreDisclosure;
class IgnoreRow;

// The exclusion list of applications: a row per identifier, named from its desktop entry, and
// two ways to add: the application chooser and the menu of the applications running now. It
// saves nothing; the owner hands in the new identifiers with `setValues`.
class IgnoreAppList : public QWidget {
    Q_OBJECT
public:
    using OnAdd = std::function<void(const std::vector<std::string>&)>;
    using OnRemove = std::function<void(const std::string&)>;

    // Where the list names applications, how it asks for one, and the pool the running ones are
    // read on (a hung display server must not stop the window).
    struct Services {
        std::shared_ptr<const InstalledApps> apps;
        std::shared_ptr<InstalledAppsChooser> chooser;
        asio::any_io_executor pool;

        // The desktop entries, the display and the file dialogs, the running ones read on `pool`.
        static Services live(asio::any_io_executor pool);
    };

    static constexpr const char* hint = "Nothing from these apps is ever named — the time still counts.";

    IgnoreAppList(std::vector<std::string> values, std::vector<std::string> defaults, OnAdd onAdd, OnRemove onRemove,
                  Services services, QWidget* parent = nullptr);

    void setValues(std::vector<std::string> values);
    const std::vector<std::string>& values() const { return values_; }
    bool isExpanded() const;
    // What the "Running now" menu offers; read when the group opens and when the values change
    // while it is open.
    const std::vector<InstalledApp>& running() const { return running_; }

    // The row's picture: the desktop entry's icon, else the not-installed symbol.
    static QIcon icon(const InstalledApp& app);

    IgnoreDisclosure* disclosure() const { return disclosure_; }
    QPushButton* chooseButton() const { return choose_; }
    QToolButton* runningButton() const { return runningButton_; }
    QMenu* runningMenu() const { return runningMenu_; }
    std::vector<IgnoreRow*> rows() const;

private:
    void showRows();
    void showRunningMenu();
    void readRunning();
    QWidget* leadingIcon(const InstalledApp& app);

    std::vector<std::string> values_;
    std::vector<std::string> defaults_;
    OnAdd onAdd_;
    OnRemove onRemove_;
    Services services_;
    std::vector<InstalledApp> running_;
    KeyedTask<std::vector<std::string>> runningTask_;
    IgnoreDisclosure* disclosure_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    QPushButton* choose_;
    QToolButton* runningButton_;
    QMenu* runningMenu_;
};

}  // namespace morrowlake
