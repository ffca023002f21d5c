#include "App/Model/AppModel.hpp"

#include <QPointer>

#include <chrono>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/MainWindowModel.hpp"
#include "App/Features/MenuBar/TrayModel.hpp"
#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"
#include "App/Features/Settings/Retention/RetentionModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/Startup/VisibleRefresh.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Features/Settings/General/GeneralPaneModel.hpp"
#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"
#include "App/Features/Settings/Privacy/PrivacyPaneModel.hpp"
#include "App/Features/Settings/SettingsWindowModel.hpp"
#include "App/Features/Settings/Update/UpdatePaneModel.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

namespace {
MainTask<void> nothingToDo() { co_return; }
}  // namespace

AppModel::AppModel(AppPaths paths, std::shared_ptr<Clock> clock, bool servicesEnabled, std::shared_ptr<AccessBox> access)
    : AppModel(std::move(paths), std::move(clock), servicesEnabled, std::move(access), StartupServices::live()) {}

AppModel::AppModel(AppPaths paths, std::shared_ptr<Clock> clock, bool servicesEnabled, std::shared_ptr<AccessBox> access,
                   StartupServices services)
    : activity(activityServices(clock, paths)),
      currentDayKey_(LocalDay::dayKey(clock->now(), Calendar::current())),
      databasePath_((paths.container() / "morrowlake.sqlite").string()),
      settings_(Settings::defaultSettings()),
      access_(std::move(access)),
      paths_(std::move(paths)),
      servicesEnabled_(servicesEnabled),
      clock_(std::move(clock)),
      services_(std::move(services)) {
    // Both actions hold the model weakly.
    QPointer<AppModel> self(this);
    visibleRefresh_ = std::make_unique<VisibleRefresh>(
        std::chrono::seconds(30),
        [self](bool visible) {
            if (self) self->setIsPresentationVisible(visible);
        },
        refreshWhileAlive(false));
    // The activity page's loads follow start-up, cleared history, the refresh tick and the day.
    auto followUpkeep = [this] {
        activity.upkeep = ActivityModel::Upkeep{loadState_.value == LoadState::ready, historyRevision_, refreshTick_,
                                                currentDayKey_};
    };
    followUpkeep();
    connect(this, &AppModel::changed, &activity, [followUpkeep](Field field) {
        if (field == Field::loadState || field == Field::historyRevision || field == Field::refreshTick ||
            field == Field::currentDayKey)
            followUpkeep();
    });
    // An open setup's Accessibility poll follows whether a window shows.
    connect(this, &AppModel::changed, this, [this](Field field) {
        if (field == Field::isPresentationVisible && onboarding_) onboarding_->presentationVisibilityChanged();
    });
}

// The activity model's jobs run on this model's pools, asked for when a job starts.
ActivityModel::Services AppModel::activityServices(std::shared_ptr<Clock> clock, const AppPaths& paths) {
    ActivityModel::Services services;
    services.clock = std::move(clock);
    services.loads = [this] { return threads().blocking(); };
    services.renders = [this] { return threads().executor(); };
    services.started = [this] { return bootstrap(); };
    services.stores = [this] { return featureStores(); };
    services.paths = paths;
    return services;
}

std::optional<FeatureStores> AppModel::featureStores() const {
    if (!database || !eventStore) return std::nullopt;
    return FeatureStores(database, eventStore);
}

std::function<MainTask<void>()> AppModel::refreshWhileAlive(bool checkPermissions) {
    return [self = QPointer<AppModel>(this), checkPermissions]() -> MainTask<void> {
        return self ? self->refresh(checkPermissions) : nothingToDo();
    };
}

AppModel::~AppModel() = default;

}  // namespace morrowlake
