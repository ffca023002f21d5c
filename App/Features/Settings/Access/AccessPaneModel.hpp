#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/KeyedTask.hpp"
#include "App/Shell/MainTask.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

class AccessBox;
class Database;
class StoredSettings;

// What the Access pane and the sidebar's quick switch show and change of external access: the
// stored settings, the access box (server, token, recent reads) and the data folder the client
// snippets name. It reaches the open database through its owner (none before start-up), so the
// views reach the access log only through it. Every consent change goes through the owner's
// services, which confirm, save and apply it. Main thread only.
class AccessPaneModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Each answers what failed, in a sentence for the control that asked; none when it went
        // through or the owner declined.
        std::function<MainTask<std::optional<std::string>>(bool enabled)> setExternalAccess;
        std::function<MainTask<std::optional<std::string>>(std::function<void(ExternalAccessSettings&)>)> updateAccess;
        // The open database, none before start-up.
        std::function<std::shared_ptr<Database>()> database;
        // The data folder the snippets name; none: the default one.
        std::function<std::optional<std::string>()> dataFolder;
    };

    // `settings` and `box` outlive the model.
    AccessPaneModel(StoredSettings& settings, AccessBox& box, Services services);
    ~AccessPaneModel() override;

    StoredSettings& settings;
    AccessBox& box;

    const ExternalAccessSettings& access() const;
    std::optional<std::string> dataFolder() const;

    // Saves the switch, then reads the recent reads again.
    MainTask<std::optional<std::string>> setEnabled(bool enabled);
    MainTask<std::optional<std::string>> updateAccess(std::function<void(ExternalAccessSettings&)> change);
    // The newest reads into the box; without a database nothing is read.
    MainTask<void> reloadRecent();
    MainTask<void> clearLog();
    // A new token, then the unchanged settings applied again start the server with it.
    MainTask<void> regenerateToken();
    // Whether a shown pane wants the token: each change to wanted reads it from the keyring once.
    void setTokenWanted(bool wanted);

private:
    std::shared_ptr<Database> database() const;

    Services services_;
    KeyedTask<bool> tokenLoad_;
};

}  // namespace morrowlake
