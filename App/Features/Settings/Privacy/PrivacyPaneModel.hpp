#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

class AccessBox;
class ExportSourceModel;

// The Privacy pane's model: where the data lives, whether its key is kept in a file and whether
// a restart is due (the owner keeps both current), the access box whose token the erase names,
// what its export reads, and the erase and the restart it passes on. Main thread only.
class PrivacyPaneModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Stops every service, erases what the program stored, then restarts; the text to show.
        std::function<MainTask<std::string>()> eraseEverythingAndRelaunch;
        std::function<void()> relaunch;
    };

    // `access` and `exporting` outlive the model.
    PrivacyPaneModel(AppPaths paths, AccessBox& access, ExportSourceModel& exporting, Services services);

    const AppPaths& paths() const { return paths_; }
    AccessBox& access;
    ExportSourceModel& exporting;

    bool keyKeptInFile() const { return keyKeptInFile_; }
    void setKeyKeptInFile(bool value);
    bool requiresRelaunch() const { return requiresRelaunch_; }
    void setRequiresRelaunch(bool value);

    MainTask<std::string> eraseEverythingAndRelaunch() const;
    void relaunch() const;

Q_SIGNALS:
    void changed();

private:
    AppPaths paths_;
    Services services_;
    bool keyKeptInFile_ = false;
    bool requiresRelaunch_ = false;
};

}  // namespace morrowlake
