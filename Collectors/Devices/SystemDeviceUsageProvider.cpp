#include "Collectors/Devices/SystemDeviceUsageProvider.hpp"

#include "Collectors/Apps/ProcessApps.hpp"
#include "Collectors/Devices/FrontmostApplication.hpp"
#include "Platform/Linux/Proc/AsoundCapture.hpp"
#include "Platform/Linux/Proc/VideoDeviceHolders.hpp"

#include <unistd.h>

#include <map>

namespace morrowlake {

SystemDeviceUsageProvider::Sources SystemDeviceUsageProvider::Sources::system(
    std::shared_ptr<const ProcessApps> apps, std::shared_ptr<FrontmostApplication> frontmost) {
    Sources sources;
    sources.sourceOutputs = [] { return platform::pulse::readSourceOutputs(); };
    sources.captureRunning = [] { return platform::proc::captureRunning(); };
    // Walking every process's descriptors costs more than the rest of the poll together.
    sources.cameraRunning = [] { return platform::proc::anyVideoDevice() && platform::proc::anyVideoDeviceHeld(); };
    sources.resolve = [apps](int32_t pid, const std::optional<std::string>& bundleID) -> std::optional<DeviceApp> {
        return apps ? apps->resolve(pid, bundleID) : std::nullopt;
    };
    sources.frontmost = [frontmost]() -> std::optional<DeviceApp> {
        return frontmost ? frontmost->current() : std::nullopt;
    };
    sources.ownPID = static_cast<int32_t>(getpid());
    return sources;
}

SystemDeviceUsageProvider::SystemDeviceUsageProvider(ActorContext context, Sources sources)
    : Actor(std::move(context)), sources_(std::move(sources)) {}

asio::awaitable<DeviceUsageReading> SystemDeviceUsageProvider::read() {
    auto body = [this] { return readNow(); };
    co_return co_await blocking(std::move(body));
}

DeviceUsageReading SystemDeviceUsageProvider::readNow() {
    DeviceUsageReading reading;
    reading.microphone = microphoneApps(true, &reading.unavailable);
    reading.cameraInUse = cameraInUse();
    if (sources_.frontmost) reading.frontmost = sources_.frontmost();
    return reading;
}

std::vector<DeviceApp> SystemDeviceUsageProvider::microphoneApps(bool requireRunningDevice,
                                                                 std::optional<std::string>* unavailable) {
    if (requireRunningDevice && !(sources_.captureRunning && sources_.captureRunning())) {
        // Without the stream list there is nothing to prune to: the cache starts over.
        std::lock_guard lock(mutex_);
        processes_.apps.clear();
        return {};
    }
    if (!sources_.sourceOutputs) return {};
    platform::pulse::SourceOutputList list = sources_.sourceOutputs();
    if (list.failure) {
        if (unavailable) *unavailable = "Microphone use cannot be read: " + *list.failure;
        return {};
    }
    std::vector<uint32_t> objects;
    std::map<uint32_t, const platform::pulse::SourceOutput*> byIndex;
    for (const auto& output : list.outputs) {
        objects.push_back(output.index);
        byIndex[output.index] = &output;
    }
    auto resolve = [&](uint32_t object) -> std::optional<DeviceApp> {
        const auto* output = byIndex[object];
        if (!output || !output->processID || *output->processID < 1 || *output->processID == sources_.ownPID)
            return std::nullopt;
        return sources_.resolve ? sources_.resolve(*output->processID, std::nullopt) : std::nullopt;
    };
    auto isRecording = [&](uint32_t object) {
        const auto* output = byIndex[object];
        return output && !output->corked && !output->fromMonitor;
    };
    std::lock_guard lock(mutex_);
    return processes_.recordingApps(objects, resolve, isRecording);
}

bool SystemDeviceUsageProvider::cameraInUse() { return sources_.cameraRunning && sources_.cameraRunning(); }

}  // namespace morrowlake
