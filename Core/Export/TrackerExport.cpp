#include "Core/Export/TrackerExport.hpp"

#include <algorithm>
#include <chrono>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Export/DayRecordExport.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/MarkdownText.hpp"
#include "Core/Presentation/ActivityPeriodStore.hpp"

namespace morrowlake {

namespace {

constexpr TrackerEntry::Kind contextKindOrder[] = {TrackerEntry::Kind::wifi,   TrackerEntry::Kind::vpn,
                                                   TrackerEntry::Kind::microphone, TrackerEntry::Kind::camera,
                                                   TrackerEntry::Kind::awake,  TrackerEntry::Kind::presence};

// The day's slices as the day counts them: power dropped, points kept inside [start, upper),
// intervals cut to it.
std::vector<ActivitySlice> clipped(const std::vector<ActivitySlice>& slices, int64_t start, int64_t upper) {
    std::vector<ActivitySlice> result;
    if (start >= upper) return result;
    for (const ActivitySlice& slice : slices) {
        if (slice.source == ActivitySlice::Source::power) continue;
        if (slice.source == ActivitySlice::Source::changes || slice.start == slice.end) {
            if (start <= slice.start && slice.start < upper) result.push_back(slice);
            continue;
        }
        if (slice.start < upper && slice.end > start) {
            ActivitySlice cut = slice;
            cut.start = std::max(cut.start, start);
            cut.end = std::min(cut.end, upper);
            result.push_back(std::move(cut));
        }
    }
    return result;
}

nlohmann::json totalsJSON(const ActivityTimeline::Totals& totals) {
    return {
        {"seconds", totals.seconds},
        {"focused_seconds", totals.focus},
        {"agent_seconds", totals.agent},
        {"wifi_observed_seconds", totals.observed},
        {"microphone_seconds", totals.microphone},
        {"camera_seconds", totals.camera},
        {"at_mac_seconds", totals.presence},
        {"screen_kept_on_seconds", totals.passive},
        {"changes", totals.changes},
    };
}

std::string tableRow(const std::string& label, const ActivityTimeline::Totals& totals) {
    const std::string changes = totals.changes >= 1 ? CountFormatting::count(totals.changes) : "—";
    return "| " + label + " | " + ActiveTimeFormatting::duration(totals.seconds) + " | " +
           ActiveTimeFormatting::duration(totals.focus) + " | " + ActiveTimeFormatting::duration(totals.agent) +
           " | " + changes + " |";
}

std::string inlineCode(std::string_view label) {
    std::string text = MarkdownText::oneLine(label);
    std::replace(text.begin(), text.end(), '`', '\'');
    return "`" + text + "`";
}

}  // namespace

std::vector<TrackerEntry::Kind> TrackerExport::Tracker::contextKinds() const {
    std::vector<TrackerEntry::Kind> kinds;
    for (TrackerEntry::Kind kind : contextKindOrder) {
        if (std::any_of(entries.begin(), entries.end(), [&](const TrackerEntry& entry) { return entry.kind == kind; })) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

TrackerExport::Payload TrackerExport::load(std::shared_ptr<Database> database, std::string_view from,
                                           std::string_view to, const std::vector<ActivityTracker>& trackers,
                                           Instant now, RootAvailability availableRoots) {
    const std::string_view first = std::min(from, to);
    const std::string_view last = std::max(from, to);
    const auto range = RangeNavigation::make(first, last);
    if (!range) throw DayRecordExport::ExportError::invalidRange();
    if (trackers.empty()) return Payload{std::string(first), std::string(last), {}, {}};
    ActivityPeriodStore store(std::move(database), std::move(availableRoots));
    const auto snapshot = store.load(*range, now);
    return build(snapshot->records, *range, trackers, now);
}

TrackerExport::Payload TrackerExport::build(const Records& records, const RangeNavigation& range,
                                            const std::vector<ActivityTracker>& trackers, Instant now) {
    return build(
        [&](const std::string& key) -> const std::vector<ActivitySlice>* {
            const auto found = records.find(key);
            return found == records.end() ? nullptr : &found->second;
        },
        range, trackers, now);
}

TrackerExport::Payload TrackerExport::build(const SharedRecords& records, const RangeNavigation& range,
                                            const std::vector<ActivityTracker>& trackers, Instant now) {
    static const std::vector<ActivitySlice> none;
    std::vector<ActivityTimelineDay::SliceList> held;
    return build(
        [&](const std::string& key) -> const std::vector<ActivitySlice>* {
            const auto found = records.find(key);
            if (found == records.end()) return nullptr;
            return found->second ? held.emplace_back(found->second->slices()).get() : &none;
        },
        range, trackers, now);
}

TrackerExport::Payload TrackerExport::build(const Lookup& lookup, const RangeNavigation& range,
                                            const std::vector<ActivityTracker>& trackers, Instant now) {
    const Calendar calendar = Calendar::current();
    const int64_t nowSeconds = unixSeconds(now);
    const std::string today = LocalDay::dayKey(now, calendar);

    struct LoadedDay {
        std::string key;
        std::vector<ActivitySlice> slices;
    };
    std::vector<LoadedDay> loaded;
    Payload payload;
    for (std::string& key : range.dayKeys(calendar)) {
        if (key > today) continue;
        const std::vector<ActivitySlice>* slices = lookup(key);
        const auto midnight = slices ? LocalDay::date(key, calendar) : std::nullopt;
        const auto next = midnight ? calendar.adding(Calendar::Field::day, 1, *midnight) : std::nullopt;
        if (!next) {
            payload.missingDays.push_back(std::move(key));
            continue;
        }
        const int64_t start = unixSeconds(*midnight);
        const int64_t upper = std::min(unixSeconds(*next), nowSeconds);
        loaded.push_back({std::move(key), clipped(*slices, start, upper)});
    }

    payload.trackers.reserve(trackers.size());
    for (const ActivityTracker& tracker : trackers) {
        Tracker exported{tracker.name, tracker.entries, {}, {}};
        std::vector<ActivitySlice> pool;
        for (const LoadedDay& day : loaded) {
            std::vector<ActivitySlice> matched;
            for (const ActivitySlice& slice : day.slices) {
                if (tracker.matches(slice)) matched.push_back(slice);
            }
            if (matched.empty()) continue;
            const ActivityTimeline::Totals totals = ActivityTimeline::totals(matched);
            if (totals.seconds < 1 && totals.changes < 1) continue;
            exported.days.push_back({day.key, totals});
            pool.insert(pool.end(), std::make_move_iterator(matched.begin()), std::make_move_iterator(matched.end()));
        }
        exported.totals = ActivityTimeline::totals(pool);
        payload.trackers.push_back(std::move(exported));
    }
    payload.from = range.firstDayKey(calendar);
    payload.to = range.explicitTo ? *range.explicitTo : range.endWeek.lastDayKey();
    return payload;
}

nlohmann::json TrackerExport::jsonObject(const Payload& payload) {
    nlohmann::json trackers = nlohmann::json::array();
    for (const Tracker& tracker : payload.trackers) {
        nlohmann::json lanes = nlohmann::json::array();
        for (const TrackerEntry& entry : tracker.entries) {
            lanes.push_back({{"kind", rawValue(entry.kind)}, {"value", entry.value}, {"label", entry.label}});
        }
        nlohmann::json days = nlohmann::json::array();
        for (const Day& day : tracker.days) days.push_back({{"date", day.dayKey}, {"totals", totalsJSON(day.totals)}});
        trackers.push_back(
            {{"name", tracker.name}, {"lanes", lanes}, {"totals", totalsJSON(tracker.totals)}, {"days", days}});
    }
    const nlohmann::json document = {
        {"from", payload.from},
        {"to", payload.to},
        {"missing_days", payload.missingDays},
        {"trackers", trackers},
    };
    // Through the bytes, so a text the writer refuses fails here rather than in the document.
    const std::string bytes = JSONWriter::write(document, {false, JSONWriter::InvalidUTF8::refuse});
    return nlohmann::json::parse(bytes);
}

std::string TrackerExport::markdown(const Payload& payload) {
    if (payload.trackers.empty()) return "";
    std::vector<std::string> lines = {
        "## Trackers",
        "",
        "Each tracker's time per day, as Activity shows it: overlapping lanes count once, and focused and agent "
        "time are shown apart. Changes are file counts, not time.",
        "",
    };
    for (const Tracker& tracker : payload.trackers) {
        lines.push_back("### " + MarkdownText::oneLine(tracker.name));
        lines.emplace_back();
        std::string lanes = "Lanes: ";
        for (size_t i = 0; i < tracker.entries.size(); ++i) {
            const TrackerEntry& entry = tracker.entries[i];
            if (i > 0) lanes += ", ";
            lanes += std::string(TrackerEntry::title(entry.kind)) + " " + inlineCode(entry.label);
        }
        lines.push_back(lanes + ".");
        lines.emplace_back();
        const auto kinds = tracker.contextKinds();
        if (!kinds.empty()) {
            std::string titles;
            for (size_t i = 0; i < kinds.size(); ++i) {
                if (i > 0) titles += ", ";
                titles += TrackerEntry::title(kinds[i]);
            }
            lines.push_back("_The total includes all the time its " + titles +
                            " lanes were connected or open, not only work._");
            lines.emplace_back();
        }
        if (tracker.days.empty()) {
            lines.emplace_back("_Nothing recorded for this tracker in this range._");
        } else {
            lines.emplace_back("| Date | Total | Focused | Agents | Changes |");
            lines.emplace_back("|---|---|---|---|---|");
            for (const Day& day : tracker.days) lines.push_back(tableRow(day.dayKey, day.totals));
            lines.push_back(tableRow("**Total**", tracker.totals));
        }
        lines.emplace_back();
    }
    if (!payload.missingDays.empty()) {
        std::string days;
        for (size_t i = 0; i < payload.missingDays.size(); ++i) {
            if (i > 0) days += ", ";
            days += payload.missingDays[i];
        }
        lines.push_back("No record for " + days + ". Missing days are unknown, not zero.");
        lines.emplace_back();
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace morrowlake
