#include "App/Updates/UpdateFramework.hpp"

#include "App/Updates/SchedulerBusyFlag.hpp"

namespace morrowlake {

const Logger& updaterLog() {
    static const Logger log = Log::make("updater");
    return log;
}

UpdateServices UpdateServices::live() {
    UpdateServices services;
    services.makeFramework = [](UpdaterDelegate&, UpdaterUserDriverDelegate&) -> std::unique_ptr<UpdateFramework> {
        return std::make_unique<NullUpdateFramework>();
    };
    // Builds carry no code signature on this system, so the signature check always fails.
    services.isReleaseSigned = [] { return false; };
    services.busyFlag = &SchedulerBusyFlag::shared();
    return services;
}

}  // namespace morrowlake
