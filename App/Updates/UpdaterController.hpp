#pragma once

#include <memory>

#include "App/Updates/RelaunchGate.hpp"
#include "App/Updates/UpdateFramework.hpp"
#include "App/Updates/UpdaterDelegates.hpp"

namespace morrowlake {

// Owns the framework's updater, made without starting, and keeps alive the delegates, the busy
// check and the gate it was built with. Main thread only.
class UpdaterController {
public:
    UpdaterController(const UpdateFramework::Factory& makeFramework, std::shared_ptr<BusyCheck> busyCheck,
                      std::shared_ptr<RelaunchGate> gate, std::unique_ptr<UpdaterDelegate> delegate,
                      std::unique_ptr<UpdaterUserDriverDelegate> userDriverDelegate);
    UpdaterController(const UpdaterController&) = delete;
    UpdaterController& operator=(const UpdaterController&) = delete;

    // Starts the updater once; a failure is logged and leaves it stopped.
    void start();
    bool isStarted() const { return isStarted_; }

    UpdateFramework& updater() const { return *updater_; }
    RelaunchGate& gate() const { return *gate_; }
    UpdaterDelegate& delegate() const { return *delegate_; }
    UpdaterUserDriverDelegate& userDriverDelegate() const { return *userDriverDelegate_; }

private:
    std::shared_ptr<BusyCheck> busyCheck_;
    std::shared_ptr<RelaunchGate> gate_;
    // The delegates outlive the framework that calls them.
    std::unique_ptr<UpdaterDelegate> delegate_;
    std::unique_ptr<UpdaterUserDriverDelegate> userDriverDelegate_;
    std::unique_ptr<UpdateFramework> updater_;
    bool isStarted_ = false;
};

}  // namespace morrowlake
