#pragma once

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Collectors/Files/NoisyDirectory.hpp"
#include "Collectors/Framework/Collector.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

class AgentWorkTracker;
class ChangeStore;
class CollectorStateStore;
class Database;
class EventStore;

// The wiring's view of each collector: what the supervisor and the controller need, plus the
// calls a settings change makes. The live forms forward to the real collectors; tests pass
// recorders.
class SessionCapture : public PausableCollector {
public:
    using PausableCollector::stop;
    virtual asio::awaitable<void> stop(std::string reason) = 0;
    virtual asio::awaitable<void> setIdleThreshold(double seconds) = 0;
};

class WindowCapture : public PausableCollector {
public:
    virtual asio::awaitable<void> apply(Settings settings) = 0;
    virtual asio::awaitable<bool> refreshPermission() = 0;
};

// Wi-Fi, power and VPN: a switch the user flips while the collector runs.
class SwitchedCapture : public PausableCollector {
public:
    virtual asio::awaitable<void> setEnabled(bool enabled) = 0;
    virtual asio::awaitable<void> pollOnce() = 0;
};

class DeviceCapture : public SwitchedCapture {
public:
    virtual asio::awaitable<void> setMinimumSeconds(int64_t seconds) = 0;
};

class FileCapture : public PausableCollector {
public:
    virtual asio::awaitable<std::vector<NoisyDirectory>> noisyDirectories() = 0;
};

// What every collector is built over; the wiring owns these.
struct CaptureParts {
    AppPaths paths;
    std::shared_ptr<Database> database;
    std::shared_ptr<EventStore> events;
    std::shared_ptr<CollectorStateStore> state;
    std::shared_ptr<ChangeStore> changes;
    std::shared_ptr<AgentWorkTracker> agents;
    std::shared_ptr<const Clock> clock;
};

// The collectors that live as long as the wiring.
struct CaptureCollectorSet {
    std::shared_ptr<SessionCapture> session;
    std::shared_ptr<WindowCapture> window;
    std::shared_ptr<SwitchedCapture> wifi;
    std::shared_ptr<DeviceCapture> devices;
    std::shared_ptr<SwitchedCapture> power;
    std::shared_ptr<SwitchedCapture> vpn;
    std::shared_ptr<PausableCollector> claude;
};

// Builds the collectors. `makeCollectors` runs once, before the other two; the file collector
// and the Codex reader are built again whenever their settings change.
class CaptureFactory {
public:
    virtual ~CaptureFactory() = default;
    virtual CaptureCollectorSet makeCollectors(const CaptureParts& parts, const Settings& settings) = 0;
    virtual std::shared_ptr<FileCapture> makeFile(const CaptureParts& parts, const Settings& settings,
                                                  double flushInterval) = 0;
    virtual std::shared_ptr<PausableCollector> makeCodex(const CaptureParts& parts, const Settings& settings) = 0;
};

}  // namespace morrowlake
