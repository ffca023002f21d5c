#pragma once

#include "Collectors/Apps/DeviceApp.hpp"
#include "Collectors/Devices/DeviceUsageProvider.hpp"
#include "Collectors/Framework/PollingCollector.hpp"
#include "Core/Events/CaptureDevice.hpp"
#include "Core/Events/DeviceUsagePayload.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morrowlake {

// Records microphone and camera use: every 10 s it asks the provider for a reading, keeps one open
// stretch per microphone app and one for the camera, and writes a stretch once it has lasted the
// user's minimum; after that every sighting extends the same row. Gaps of up to 45 s continue.
class DeviceUsageCollector final : public PollingCollector<DeviceUsageCollector> {
public:
    static constexpr double timerTolerance = 1;
    static constexpr const char* cameraKey = "camera";
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* saveFailedText = "Could not save microphone or camera use";

    DeviceUsageCollector(ActorContext context, std::shared_ptr<DeviceUsageProvider> provider,
                         std::shared_ptr<EventStore> store, bool enabled, int64_t minimumSeconds,
                         std::shared_ptr<const Clock> clock);

    CollectorKind kind() const override { return CollectorKind::devices; }
    // status, start, stop, setPaused, setEnabled, isPolling and pollOnce: PollingCollector.
    // Negative counts as 0; open stretches stay open and are judged by the new value.
    asio::awaitable<void> setMinimumSeconds(int64_t seconds);

    // The camera's credit: the one microphone app, else the frontmost app, else nobody.
    static std::pair<std::optional<DeviceApp>, DeviceUsagePayload::Attribution> attributeCamera(
        const std::vector<DeviceApp>& microphone, const std::optional<DeviceApp>& frontmost);

private:
    friend class PollingCollector<DeviceUsageCollector>;
    struct OpenUse {
        CaptureDevice device = CaptureDevice::microphone;
        std::optional<DeviceApp> app;
        DeviceUsagePayload::Attribution attribution = DeviceUsagePayload::Attribution::unknown;
        std::optional<DeviceApp> frontmostAtStart;
        int64_t start = 0;
        int64_t lastSeen = 0;
        std::optional<int64_t> eventID;
    };

    static asio::awaitable<void> poll(Self self, int64_t generation);
    // Forgets the open stretches.
    void forget();

    std::shared_ptr<DeviceUsageProvider> provider_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    int64_t minimumSeconds_;
    std::map<std::string, OpenUse> open_;
    const Logger& log_;
};

}  // namespace morrowlake
