#pragma once

#include "Collectors/Apps/AudioProcessCache.hpp"
#include "Collectors/Apps/DeviceApp.hpp"
#include "Collectors/Devices/DeviceUsageProvider.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Platform/Linux/Pulse/PulseSourceOutputs.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

class FrontmostApplication;
class ProcessApps;

// The system answer: microphone users are the sound server's recording streams that are not
// corked (credited by their client's process id), read only while ALSA has a capture substream
// running; the camera is in use while any process holds /dev/video* open. Reads run on the
// blocking pool; the per-stream cache is kept under a lock.
class SystemDeviceUsageProvider final : public DeviceUsageProvider, public Actor {
public:
    struct Sources {
        std::function<platform::pulse::SourceOutputList()> sourceOutputs;
        std::function<bool()> captureRunning;
        std::function<bool()> cameraRunning;
        std::function<std::optional<DeviceApp>(int32_t pid, const std::optional<std::string>& bundleID)> resolve;
        std::function<std::optional<DeviceApp>()> frontmost;
        int32_t ownPID = 0;

        static Sources system(std::shared_ptr<const ProcessApps> apps, std::shared_ptr<FrontmostApplication> frontmost);
    };

    SystemDeviceUsageProvider(ActorContext context, Sources sources);

    asio::awaitable<DeviceUsageReading> read() override;
    // The same, synchronously on the caller's thread.
    DeviceUsageReading readNow();
    // The apps recording now; with `requireRunningDevice` nothing is asked of the sound server
    // while no capture device runs. `unavailable` receives why the server could not be asked.
    std::vector<DeviceApp> microphoneApps(bool requireRunningDevice, std::optional<std::string>* unavailable = nullptr);
    bool cameraInUse();

private:
    Sources sources_;
    std::mutex mutex_;
    AudioProcessCache processes_;
};

}  // namespace morrowlake
