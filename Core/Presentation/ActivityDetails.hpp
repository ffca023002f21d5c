#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/DateFormatter.hpp"
#include "Core/Calendar/DayAxis.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/PlaceWeight.hpp"
#include "Core/Presentation/AttentionSummary.hpp"
#include "Core/Presentation/DayLanes.hpp"
#include "Core/Presentation/PlacesGridModel.hpp"
#include "Core/Presentation/RangeGlance.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"

namespace morrowlake {

// The hover and detail texts of the activity views and the phrases they share. Fixed English;
// dates in en_US_POSIX in the calendar's zone, counts in the current locale's grouping.
// Multi-line texts drop empty lines and join the rest with line feeds.
namespace ActivityDetails {

inline constexpr const char* agentCoverageNote =
    "Wall-clock time with at least one agent working; agents running at the same time count once.";
inline constexpr const char* agentSumNote =
    "A place's agent time is summed, so the places add up to more than the day's total.";

// "Tue, 3 Mar 2026 · 14:05:09 CET", the zone named as the timeline's pointer names it.
std::string timestamp(int64_t instant, const Calendar& calendar = Calendar::current());
// "From: …" and "To: …" on two lines.
std::string interval(int64_t from, int64_t to, const Calendar& calendar = Calendar::current());
// "10:15–10:48  ·  Mon 2 Mar 23:10 – Tue 3 Mar 01:20".
std::string intervalList(const std::vector<ActivityTimeline::Interval>& intervals,
                         const Calendar& calendar = Calendar::current());
// "Tuesday, 3 March 2026"; a key that names no date comes back unchanged.
std::string day(std::string_view dayKey, const Calendar& calendar = Calendar::current());
// A week key as "Week 10 · 2 Mar 2026 – 8 Mar 2026", anything else as `day`.
std::string period(std::string_view key, const Calendar& calendar = Calendar::current());
// "Visible period", one day, or the first and last day joined by " – ".
std::string period(const std::vector<std::string>& dayKeys, const Calendar& calendar = Calendar::current());

std::string presence(const DayLanes::PresenceBlock& block, const Calendar& calendar = Calendar::current());
std::string lane(const DayLanes::Lane& lane, const DayLanes::Block& block,
                 const Calendar& calendar = Calendar::current());
std::string wifiLane(const DayLanes::Lane& lane, const DayLanes::Block& block,
                     const Calendar& calendar = Calendar::current());
// An hour of a change heat row; the hour starts `hour` × 3600 s after the axis's day start.
std::string changes(const DayLanes::HeatRow& row, const DayLanes::HeatCell& cell, const DayAxis& axis,
                    const Calendar& calendar = Calendar::current());
// A cell of the places grid; `column` may be null.
std::string cell(const PlacesGridModel::Cell& cell, std::string_view label, PlaceTreeKind group,
                 const PlacesGridModel::Column* column, bool canOpen,
                 const Calendar& calendar = Calendar::current());
std::string activeBar(const RangeGlance::Bar& bar, const Calendar& calendar = Calendar::current());
std::string hour(int hour, int64_t minutes, std::string_view period);
std::string attention(const AttentionSummary::Entry& entry, std::string_view period, bool isWebsite);

// The lines without the empty ones, joined with line feeds.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace ActivityDetails

}  // namespace morrowlake
