#include "App/Updates/UpdaterController.hpp"

#include <exception>

namespace morrowlake {

UpdaterController::UpdaterController(const UpdateFramework::Factory& makeFramework,
                                     std::shared_ptr<BusyCheck> busyCheck, std::shared_ptr<RelaunchGate> gate,
                                     std::unique_ptr<UpdaterDelegate> delegate,
                                     std::unique_ptr<UpdaterUserDriverDelegate> userDriverDelegate)
    : busyCheck_(std::move(busyCheck)),
      gate_(std::move(gate)),
      delegate_(std::move(delegate)),
      userDriverDelegate_(std::move(userDriverDelegate)),
      updater_(makeFramework ? makeFramework(*delegate_, *userDriverDelegate_) : nullptr) {
    if (!updater_) updater_ = std::make_unique<NullUpdateFramework>();
}

void UpdaterController::start() {
    if (isStarted_) return;
    try {
        updater_->startUpdater();
        isStarted_ = true;
    } catch (...) {
        updaterLog().failure("the updater could not start: %{private}s", std::current_exception());
    }
}

}  // namespace morrowlake
