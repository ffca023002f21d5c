#pragma once

#include "Collectors/Apps/DeviceApp.hpp"
#include "Collectors/Devices/DeviceUsageProvider.hpp"
#include "Collectors/Framework/Collector.hpp"
#include "Collectors/Framework/Concurrency/Actor.hpp"
#include "Collectors/Framework/Concurrency/SingleFlight.hpp"
#include "Collectors/Framework/Concurrency/TaskHandle.hpp"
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
class DeviceUsageCollector final : public PausableCollector,
                                   public Actor,
                                   public std::enable_shared_from_this<DeviceUsageCollector> {
public:
    static constexpr double timerTolerance = 1;
    static constexpr const char* cameraKey = "camera";
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* saveFailedText = "Could not save microphone or camera use";

    DeviceUsageCollector(ActorContext context, std::shared_ptr<DeviceUsageProvider> provider,
                         std::shared_ptr<EventStore> store, bool enabled, int64_t minimumSeconds,
                         std::shared_ptr<const Clock> clock);

    CollectorKind kind() const override { return CollectorKind::devices; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setPaused(bool paused) override;
    asio::awaitable<void> setEnabled(bool enabled);
    // Negative counts as 0; open stretches stay open and are judged by the new value.
    asio::awaitable<void> setMinimumSeconds(int64_t seconds);
    asio::awaitable<void> pollOnce();
    asio::awaitable<bool> isPolling();

    // The camera's credit: the one microphone app, else the frontmost app, else nobody.
    static std::pair<std::optional<DeviceApp>, DeviceUsagePayload::Attribution> attributeCamera(
        const std::vector<DeviceApp>& microphone, const std::optional<DeviceApp>& frontmost);

private:
    using Self = std::shared_ptr<DeviceUsageCollector>;
    struct OpenUse {
        CaptureDevice device = CaptureDevice::microphone;
        std::optional<DeviceApp> app;
        DeviceUsagePayload::Attribution attribution = DeviceUsagePayload::Attribution::unknown;
        std::optional<DeviceApp> frontmostAtStart;
        int64_t start = 0;
        int64_t lastSeen = 0;
        std::optional<int64_t> eventID;
    };

    static asio::awaitable<void> runPass(Self self);
    static asio::awaitable<void> poll(Self self);
    void startTimer();
    void stopTimer();
    void invalidate();

    std::shared_ptr<DeviceUsageProvider> provider_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    CollectorStatus status_ = CollectorStatus::makeStopped();
    bool enabled_;
    int64_t minimumSeconds_;
    bool paused_ = false;
    bool started_ = false;
    SingleFlight flight_;
    int64_t generation_ = 0;
    std::map<std::string, OpenUse> open_;
    std::optional<TaskHandle> task_;
    const Logger& log_;
};

}  // namespace morrowlake
