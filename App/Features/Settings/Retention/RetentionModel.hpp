#pragma once

#include <QObject>
#include <QPointer>

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/KeyedTask.hpp"
#include "App/Shell/MainTask.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Maintenance/MaintenanceScheduler.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

class Database;
class MaintenanceBox;

// The Retention pane's model: the stored settings and the open database it is given (it
// waits for start-up that way), the maintenance status, the last full vacuum and the database's
// size it reads, and a manual purge with its outcome, which runs to its end whatever is shown.
// Main thread only.
class RetentionModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The pool the database is read on.
        asio::any_io_executor blocking;
        // Saves the raw-retention period.
        std::function<MainTask<void>(int days)> setRetentionDays;
        // Where the database lives: shown, and revealed in the file manager.
        std::string databasePath;
        std::filesystem::path databaseFile;
    };

    // `maintenance` outlives the model.
    RetentionModel(MaintenanceBox& maintenance, Services services);
    ~RetentionModel() override;

    // Given by the owner: the stored settings, and the open database (none before start-up).
    const Settings& settings() const { return settings_; }
    void setSettings(const Settings& settings);
    const std::shared_ptr<Database>& database() const { return database_; }
    void setDatabase(std::shared_ptr<Database> database);

    const MaintenanceStatus& status() const;
    // Whether a scheduler runs that a manual pass can go to.
    bool canPurge() const;
    const std::optional<Instant>& lastVacuum() const { return lastVacuum_; }
    bool isPurging() const { return isPurging_; }
    const std::optional<std::string>& purgeMessage() const { return purgeMessage_; }
    // The live size, read while the status has none.
    const std::optional<int64_t>& measuredBytes() const { return measuredBytes_; }
    const Services& services() const { return services_; }

    // A pane is shown afresh: forgets the last purge's sentence unless one runs, reads the
    // vacuum time and measures the database, now and again once the database opens.
    void refresh();
    // Saves the raw-retention period.
    MainTask<void> setRetentionDays(int days) const;
    // A manual pass: its summary, "Nothing to purge." or its failure; then the status and the
    // vacuum time again. Nothing without a scheduler.
    MainTask<void> purge();

Q_SIGNALS:
    void changed();

private:
    void readVacuum();
    void measureSize();
    static MainTask<void> purgeWith(QPointer<RetentionModel> model, MaintenanceBox* maintenance,
                                    std::shared_ptr<MaintenanceScheduler> scheduler);

    MaintenanceBox& maintenance_;
    Services services_;
    Settings settings_;
    std::shared_ptr<Database> database_;
    std::optional<Instant> lastVacuum_;
    bool isPurging_ = false;
    std::optional<std::string> purgeMessage_;
    std::optional<int64_t> measuredBytes_;
    bool shown_ = false;
    // Each read is its own request: a newer one drops what an older one brings back.
    int reads_ = 0;
    KeyedTask<int> vacuumRead_;
    KeyedTask<int> sizeRead_;
};

}  // namespace morrowlake
