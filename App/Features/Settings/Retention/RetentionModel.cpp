#include "App/Features/Settings/Retention/RetentionModel.hpp"

#include <exception>

#include "App/Features/Settings/Retention/RetentionRules.hpp"
#include "App/Maintenance/MaintenanceBox.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

namespace {

// The last full vacuum's time; none on a failed read.
std::optional<Instant> storedVacuum(const std::shared_ptr<Database>& database) {
    try {
        return CollectorStateStore(database).date(CollectorStateKeys::retentionLastVacuum);
    } catch (...) {
        Log::app().failure("Could not read the last full vacuum's time", std::current_exception());
        return std::nullopt;
    }
}

}  // namespace

RetentionModel::RetentionModel(MaintenanceBox& maintenance, Services services)
    : maintenance_(maintenance), services_(std::move(services)) {
    connect(&maintenance_, &MaintenanceBox::changed, this, [this] {
        // The model lives with the application: nothing is measured for a pane never shown.
        if (shown_) measureSize();
        Q_EMIT changed();
    });
}

RetentionModel::~RetentionModel() = default;

void RetentionModel::setSettings(const Settings& settings) {
    if (settings == settings_) return;
    settings_ = settings;
    Q_EMIT changed();
}

void RetentionModel::setDatabase(std::shared_ptr<Database> database) {
    if (database == database_) return;
    database_ = std::move(database);
    // Opened after a pane was shown: what it waited for is read now.
    if (shown_ && database_) {
        readVacuum();
        measureSize();
    }
    Q_EMIT changed();
}

const MaintenanceStatus& RetentionModel::status() const { return maintenance_.status(); }

bool RetentionModel::canPurge() const { return maintenance_.scheduler != nullptr; }

void RetentionModel::refresh() {
    shown_ = true;
    if (!isPurging_ && purgeMessage_) {
        purgeMessage_.reset();
        Q_EMIT changed();
    }
    readVacuum();
    measureSize();
}

MainTask<void> RetentionModel::setRetentionDays(int days) const { return services_.setRetentionDays(days); }

void RetentionModel::readVacuum() {
    if (!database_) return;
    vacuumRead_.start(
        ++reads_, services_.blocking, [database = database_](int) { return storedVacuum(database); },
        [this](std::optional<Instant> vacuum) {
            lastVacuum_ = vacuum;
            Q_EMIT changed();
        });
}

void RetentionModel::measureSize() {
    const MaintenanceStatus& current = status();
    if ((current.lastMaintenance && current.lastMaintenance->dbSizeBytes > 0) || !database_) return;
    sizeRead_.start(
        ++reads_, services_.blocking, [database = database_](int) { return database->sizeBytes(); },
        [this](int64_t bytes) {
            measuredBytes_ = bytes;
            Q_EMIT changed();
        });
}

MainTask<void> RetentionModel::purge() {
    return purgeWith(QPointer<RetentionModel>(this), &maintenance_, maintenance_.scheduler);
}

MainTask<void> RetentionModel::purgeWith(QPointer<RetentionModel> model, MaintenanceBox* maintenance,
                                         std::shared_ptr<MaintenanceScheduler> scheduler) {
    if (!scheduler || !model) co_return;
    model->isPurging_ = true;
    Q_EMIT model->changed();
    std::string message;
    try {
        asio::awaitable<std::optional<MaintenanceReport>> operation = scheduler->purgeNow();
        MainTask<std::optional<MaintenanceReport>> passing =
            onExecutor(maintenance->services().context.executor, std::move(operation));
        std::optional<MaintenanceReport> report = co_await std::move(passing);
        message = report ? report->summary() : RetentionRules::nothingToPurge;
    } catch (...) {
        message = describe(std::current_exception());
    }
    // The status after this purge shows as soon as it ends, whether or not the pane is still there.
    maintenance->setStatus(scheduler->status());
    if (!model) co_return;
    model->purgeMessage_ = message;
    Q_EMIT model->changed();
    if (std::shared_ptr<Database> database = model->database_) {
        // The time this pass left; an older read still under way would bring back the one before.
        model->vacuumRead_.cancel();
        auto read = [database] { return storedVacuum(database); };
        MainTask<std::optional<Instant>> reading = offMainThread(model->services_.blocking, std::move(read));
        std::optional<Instant> vacuum = co_await std::move(reading);
        if (!model) co_return;
        model->lastVacuum_ = vacuum;
    }
    model->isPurging_ = false;
    Q_EMIT model->changed();
}

}  // namespace morrowlake
