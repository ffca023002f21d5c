#include "Core/Events/WiFiHistory.hpp"

#include <algorithm>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/DateFormatter.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {

namespace {

constexpr const char* dateTimePattern = "EEE, d MMM yyyy · HH:mm:ss";

std::string dateTime(int64_t seconds, const Calendar& calendar) {
    return ActivityDetails::formatter(dateTimePattern, calendar).string(seconds) + " " +
           ActivityDetails::zoneName(seconds, calendar);
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace

std::string WiFiHistory::Interval::details(const Calendar& calendar, const Locale& locale) const {
    return join({
        network.label(),
        "First observed: " + dateTime(firstSeen, calendar),
        "Last observed: " + dateTime(lastSeen, calendar),
        "Observed span: " + ActivityDetails::duration(std::max<int64_t>(0, lastSeen - firstSeen)) + " · " +
            CountFormatting::samples(samples, locale),
        observationCaveat,
    });
}

WiFiHistory::Run::Run(int64_t id, WiFiPayload network, int64_t firstSeen, int64_t lastSeen, int64_t observedSeconds,
                      int64_t samples, int64_t segments)
    : id(id),
      network(std::move(network)),
      firstSeen(firstSeen),
      lastSeen(lastSeen),
      observedSeconds(std::max<int64_t>(0, observedSeconds)),
      samples(std::max<int64_t>(0, samples)),
      segments(std::max<int64_t>(1, segments)) {}

bool WiFiHistory::Run::hasGaps() const {
    return segments >= 2 && observedSeconds < std::max<int64_t>(0, lastSeen - firstSeen);
}

std::string WiFiHistory::Run::summary(const Calendar& calendar, const Locale& locale) const {
    if (observedSeconds == 0) {
        return "Seen at " + ActiveTimeFormatting::clock(firstSeen, calendar) + " · " +
               CountFormatting::samples(samples, locale);
    }
    std::string time = ActiveTimeFormatting::clock(firstSeen, calendar);
    if (lastSeen - firstSeen >= 60) time += " – " + ActiveTimeFormatting::endClock(lastSeen, calendar);
    if (segments < 2) return time + " · " + ActivityDetails::duration(observedSeconds);
    return time + " · observed " + ActivityDetails::duration(observedSeconds) + " across " +
           CountFormatting::stretches(segments, locale);
}

std::string WiFiHistory::Run::details(const Calendar& calendar, const Locale& locale) const {
    std::vector<std::string> lines{network.label()};
    if (observedSeconds != 0) {
        lines.push_back("First observed: " + dateTime(firstSeen, calendar));
        lines.push_back("Last observed: " + dateTime(lastSeen, calendar));
        lines.push_back("Observed " + ActivityDetails::duration(observedSeconds) + " across " +
                        CountFormatting::stretches(segments, locale) + " between " +
                        ActiveTimeFormatting::clock(firstSeen, calendar) + " and " +
                        ActiveTimeFormatting::clock(lastSeen, calendar) + "; gaps were unobserved");
    } else {
        lines.push_back("Seen once, at " + dateTime(firstSeen, calendar));
    }
    lines.push_back(CountFormatting::samples(samples, locale));
    lines.push_back(observationCaveat);
    return join(lines);
}

WiFiHistory WiFiHistory::build(const std::vector<Event>& events) {
    WiFiHistory history;
    for (const Event& event : events) {
        if (event.kind != EventKind::wifi || !event.id || !event.lastTs || *event.lastTs < event.ts) continue;
        std::optional<WiFiPayload> network = event.decodePayload<WiFiPayload>();
        if (!network) continue;
        history.intervals.push_back(Interval{*event.id, *network, event.ts, *event.lastTs, event.samples.value_or(1)});
    }
    std::stable_sort(history.intervals.begin(), history.intervals.end(), [](const Interval& a, const Interval& b) {
        if (a.firstSeen != b.firstSeen) return a.firstSeen < b.firstSeen;
        return a.id < b.id;
    });
    for (const Interval& interval : history.intervals) {
        const int64_t observed = std::max<int64_t>(0, interval.lastSeen - interval.firstSeen);
        if (!history.runs.empty() && history.runs.back().network == interval.network) {
            Run& run = history.runs.back();
            run.firstSeen = std::min(run.firstSeen, interval.firstSeen);
            run.lastSeen = std::max(run.lastSeen, interval.lastSeen);
            run.observedSeconds += observed;
            run.samples += std::max<int64_t>(0, interval.samples);
            run.segments += 1;
        } else {
            history.runs.emplace_back(interval.id, interval.network, interval.firstSeen, interval.lastSeen, observed,
                                      interval.samples, 1);
        }
    }
    return history;
}

}  // namespace morrowlake
