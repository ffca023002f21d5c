#include "CLI/Commands/DeviceCommands.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "CLI/CLIEntry.hpp"
#include "CLI/CLIFormat.hpp"
#include "CLI/Commands/LiveProviders.hpp"
#include "Collectors/Devices/DeviceUsageCollector.hpp"
#include "Collectors/Devices/SystemDeviceUsageProvider.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/DeviceUsageHistory.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

namespace {

std::string shown(const DeviceApp& app) { return app.name + " [" + app.bundleID + "]"; }

}  // namespace

DeviceCommands::DeviceCommands(const CLIEntry& entry) : entry_(entry) {}

std::string DeviceCommands::stamp(Instant instant) {
    const Calendar calendar = Calendar::current();
    std::string text = calendar.formatStyled(instant, Calendar::Style::none, Calendar::Style::mediumStyle,
                                             Locale::current());
    return text.empty() ? calendar.format(instant, "HH:mm:ss") : text;
}

std::string DeviceCommands::stamped(const std::string& block, const std::string& stamp) {
    const std::string indent(Trim::characterCount(stamp) + 2, ' ');
    std::string text = stamp + "  ";
    for (char c : block) {
        text += c;
        if (c == '\n') text += indent;
    }
    return text;
}

std::string DeviceCommands::describe(const DeviceUsageReading& reading) {
    std::string microphone = "microphone: ";
    if (reading.microphone.empty()) {
        microphone += "not in use";
    } else {
        std::vector<std::string> apps;
        for (const DeviceApp& app : reading.microphone) apps.push_back(shown(app));
        std::sort(apps.begin(), apps.end());
        for (size_t i = 0; i < apps.size(); ++i) microphone += (i ? ", " : "") + apps[i];
    }

    std::string camera = "camera:     ";
    if (!reading.cameraInUse) {
        camera += "not in use";
    } else {
        camera += "in use";
        const auto [app, attribution] = DeviceUsageCollector::attributeCamera(reading.microphone, reading.frontmost);
        if (app) {
            camera += ", probably " + shown(*app) + " (inferred: " + std::string(rawValue(attribution)) + ")";
        } else {
            camera += ", app unknown";
        }
    }
    return microphone + "\n" + camera;
}

void DeviceCommands::recorded(const std::shared_ptr<Database>& database, const std::string& dayKey) const {
    const Calendar calendar = Calendar::current();
    EventStore store(database, SystemClock::shared(), calendar);
    const std::vector<DeviceUsageHistory::Interval> intervals =
        DeviceUsageHistory::intervals(store.events(dayKey, EventKind::device));
    if (intervals.empty()) {
        show("No microphone or camera use recorded on " + dayKey + ".");
        return;
    }
    show(dayKey + "  " + std::to_string(intervals.size()) + " use(s), oldest first");
    for (const auto& interval : intervals) {
        std::string app = interval.usage.app;
        if (interval.usage.isInferred()) app += " (inferred: " + std::string(rawValue(interval.usage.attribution)) + ")";
        std::string line = "  " + CLIFormat::padded(ActiveTimeFormatting::clockRange(interval.start, interval.end, calendar), 16);
        line += CLIFormat::padded(interval.usage.device == CaptureDevice::camera ? "Camera" : "Microphone", 12);
        line += CLIFormat::padded(ActiveTimeFormatting::duration(std::max<int64_t>(interval.end - interval.start, 0)), 10);
        line += CLIFormat::padded(CLIFormat::cut(app, 48, 47), 50);
        line += interval.bundleID;
        show(line);
    }
}

void DeviceCommands::follow(std::chrono::seconds interval) const {
    LiveProviders live;
    SystemDeviceUsageProvider provider(live.context(),
                                       SystemDeviceUsageProvider::Sources::system(live.apps(), live.frontmost()));
    show(watchingLine);
    entry_.out().flush();
    live.run([&]() -> asio::awaitable<void> {
        std::optional<std::string> last;
        while (true) {
            const DeviceUsageReading reading = co_await provider.read();
            std::string block = describe(reading);
            if (!last || *last != block) {
                show(stamped(block, stamp(std::chrono::system_clock::now())));
                entry_.out().flush();
                last = std::move(block);
            }
            co_await LiveProviders::pause(interval);
        }
    });
}

void DeviceCommands::show(std::string_view line) const { entry_.print(CLIFormat::printable(line)); }

int DeviceCommands::dispatch(CLIEntry& entry) {
    if (entry.options().follow) {
        DeviceCommands(entry).follow(followInterval);
        return static_cast<int>(CLIStatus::success);
    }
    const std::string dayKey = entry.dayKey();
    std::shared_ptr<Database> database = entry.openDatabase();
    DeviceCommands(entry).recorded(database, dayKey);
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
