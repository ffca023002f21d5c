#include "CLI/Commands/PowerCommands.hpp"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <tuple>

#include "CLI/CLIEntry.hpp"
#include "CLI/CLIFormat.hpp"
#include "CLI/Commands/DeviceCommands.hpp"
#include "CLI/Commands/LiveProviders.hpp"
#include "Collectors/Power/SystemPowerProvider.hpp"
#include "Collectors/VPN/SystemVPNProvider.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/PowerHistory.hpp"
#include "Core/Events/VPNHistory.hpp"
#include "Core/Events/VPNPayload.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

namespace {

std::string shownApp(const DeviceApp& app) { return app.name + " [" + app.bundleID + "]"; }

std::string heldTime(const PowerAssertion& assertion, int64_t now) {
    if (!assertion.started) return "start unknown";
    const int64_t held = now - *assertion.started;
    return held >= 1 ? "held " + ActiveTimeFormatting::duration(held) : "just taken";
}

std::string rulesNote(const PowerAssertion& assertion, const std::optional<DeviceApp>& frontmost) {
    std::vector<std::string> counts;
    if (assertion.effect == PowerAssertion::Effect::screen && !assertion.delegated && assertion.app && frontmost &&
        assertion.app->bundleID == frontmost->bundleID) {
        counts.emplace_back("passive presence while idle");
    }
    if (assertion.app) counts.emplace_back("kept awake while away, if taken since the last session began");
    if (counts.empty()) return " · ignored";
    std::string note = " · counts as: ";
    for (size_t i = 0; i < counts.size(); ++i) note += (i ? "; " : "") + counts[i];
    return note;
}

}  // namespace

PowerCommands::PowerCommands(const CLIEntry& entry) : entry_(entry) {}

std::string PowerCommands::describe(const std::optional<DeviceApp>& frontmost,
                                    const std::vector<PowerAssertion>& assertions, int64_t now) {
    std::string text = "in front:  " + (frontmost ? shownApp(*frontmost) : std::string("nothing"));
    if (assertions.empty()) return text + "\n" + noAssertionsLine;

    std::vector<PowerAssertion> sorted = assertions;
    auto order = [](const PowerAssertion& assertion) {
        return std::make_tuple(std::string(rawValue(assertion.effect)),
                               assertion.app ? assertion.app->name : std::string(), assertion.process);
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const PowerAssertion& a, const PowerAssertion& b) { return order(a) < order(b); });
    for (const PowerAssertion& assertion : sorted) {
        text += "\n  " + std::string(rawValue(assertion.effect)) + "  ";
        text += assertion.app ? shownApp(*assertion.app) : std::string("no app");
        if (assertion.delegated) text += " (through " + assertion.process + ")";
        text += " · " + heldTime(assertion, now) + rulesNote(assertion, frontmost);
    }
    return text;
}

std::string PowerCommands::describe(const std::vector<VPNPayload>& tunnels) {
    if (tunnels.empty()) return noTunnelLine;
    std::string text;
    for (size_t i = 0; i < tunnels.size(); ++i) {
        text += (i ? "\n" : "") + tunnels[i].label() + " — " + std::string(VPNWording::scope(tunnels[i]));
    }
    return text;
}

std::string PowerCommands::comparisonKey(const std::string& block) {
    // Drops every "held …" (up to the next " · " or line end) and "just taken", so a held time
    // that grows keeps the key. By hand: "·" is several bytes, and std::regex works on bytes.
    static constexpr std::string_view held = "held ", justTaken = "just taken", separator = " · ";
    const std::string_view text = block;
    std::string key;
    key.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(held)) {
            size_t end = i + held.size();
            while (end < text.size() && text[end] != '\n' && !text.substr(end).starts_with(separator)) ++end;
            i = end;
        } else if (rest.starts_with(justTaken)) {
            i += justTaken.size();
        } else {
            key += text[i++];
        }
    }
    return key;
}

void PowerCommands::recordedPower(const std::shared_ptr<Database>& database, const std::string& dayKey) const {
    const Calendar calendar = Calendar::current();
    EventStore store(database, SystemClock::shared(), calendar);
    const std::vector<PowerHistory::Interval> intervals =
        PowerHistory::intervals(store.events(dayKey, EventKind::power));
    if (intervals.empty()) {
        show("No power state recorded on " + dayKey + ".");
        return;
    }
    show(dayKey + "  " + std::to_string(intervals.size()) + " stretch(es), oldest first");
    for (const auto& interval : intervals) {
        std::string line =
            "  " + CLIFormat::padded(ActiveTimeFormatting::clockRange(interval.start, interval.end, calendar), 16);
        line += CLIFormat::padded(PowerWording::label(interval.power), 22);
        line += CLIFormat::padded(ActiveTimeFormatting::duration(std::max<int64_t>(interval.end - interval.start, 0)), 10);
        line += interval.bundleID;
        show(line);
    }
}

void PowerCommands::recordedVPN(const std::shared_ptr<Database>& database, const std::string& dayKey) const {
    const Calendar calendar = Calendar::current();
    EventStore store(database, SystemClock::shared(), calendar);
    const std::vector<VPNHistory::Interval> intervals = VPNHistory::intervals(store.events(dayKey, EventKind::vpn));
    if (intervals.empty()) {
        show("No VPN recorded on " + dayKey + ".");
        return;
    }
    show(dayKey + "  " + std::to_string(intervals.size()) + " stretch(es), oldest first");
    for (const auto& interval : intervals) {
        std::string line =
            "  " + CLIFormat::padded(ActiveTimeFormatting::clockRange(interval.start, interval.end, calendar), 16);
        line += CLIFormat::padded(CLIFormat::cut(interval.vpn.label(), 30, 29), 32);
        line += CLIFormat::padded(ActiveTimeFormatting::duration(std::max<int64_t>(interval.end - interval.start, 0)), 10);
        line += VPNWording::scope(interval.vpn);
        show(line);
    }
}

void PowerCommands::follow(LiveProviders& live, std::chrono::seconds interval,
                           std::function<asio::awaitable<std::string>()> read) const {
    entry_.out().flush();
    live.run([&]() -> asio::awaitable<void> {
        std::optional<std::string> lastKey;
        while (true) {
            const std::string block = co_await read();
            std::string key = comparisonKey(block);
            if (!lastKey || *lastKey != key) {
                show(DeviceCommands::stamped(block, DeviceCommands::stamp(std::chrono::system_clock::now())));
                entry_.out().flush();
                lastKey = std::move(key);
            }
            co_await LiveProviders::pause(interval);
        }
    });
}

void PowerCommands::followPower(std::chrono::seconds interval) const {
    LiveProviders live;
    SystemPowerProvider provider(live.context(), SystemPowerProvider::Sources::system(live.apps(), live.frontmost()),
                                 SystemClock::shared());
    show(watchingPowerLine);
    follow(live, interval, [&]() -> asio::awaitable<std::string> {
        const std::optional<DeviceApp> frontmost = co_await provider.frontmostApp();
        const std::vector<PowerAssertion> assertions = co_await provider.assertions();
        co_return describe(frontmost, assertions, unixSeconds(std::chrono::system_clock::now()));
    });
}

void PowerCommands::followVPN(std::chrono::seconds interval) const {
    LiveProviders live;
    SystemVPNProvider provider(live.context());
    show(watchingVPNLine);
    follow(live, interval, [&]() -> asio::awaitable<std::string> { co_return describe(co_await provider.tunnels()); });
}

void PowerCommands::show(std::string_view line) const { entry_.print(CLIFormat::printable(line)); }

int PowerCommands::dispatchPower(CLIEntry& entry) {
    if (entry.options().follow) {
        PowerCommands(entry).followPower(followInterval);
        return static_cast<int>(CLIStatus::success);
    }
    const std::string dayKey = entry.dayKey();
    std::shared_ptr<Database> database = entry.openDatabase();
    PowerCommands(entry).recordedPower(database, dayKey);
    return static_cast<int>(CLIStatus::success);
}

int PowerCommands::dispatchVPN(CLIEntry& entry) {
    if (entry.options().follow) {
        PowerCommands(entry).followVPN(followInterval);
        return static_cast<int>(CLIStatus::success);
    }
    const std::string dayKey = entry.dayKey();
    std::shared_ptr<Database> database = entry.openDatabase();
    PowerCommands(entry).recordedVPN(database, dayKey);
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
