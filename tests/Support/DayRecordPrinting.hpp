#pragma once

#include <ostream>

#include "Core/Days/DayStats.hpp"
#include "Core/Days/DayStatsBuilder.hpp"

namespace morrowlake {

// Readable failure messages for day records.
inline void PrintTo(const DayFingerprint& print, std::ostream* out) {
    *out << "(" << print.events << ", " << print.maxTs << ", " << print.samples << ", " << print.hidden;
    if (print.checksum != 0) *out << ", " << print.checksum;
    *out << ")";
}
inline void PrintTo(const ActiveSpan& span, std::ostream* out) { *out << "[" << span.start << ", " << span.end << ")"; }
inline void PrintTo(const DayStats::AppStat& app, std::ostream* out) {
    *out << "{" << app.name << ", " << app.bundleID << ", " << app.minutes << "}";
}
inline void PrintTo(const DayStats::DirectoryStat& dir, std::ostream* out) {
    *out << "{" << dir.path << ", " << dir.changes << "}";
}
inline void PrintTo(const DayStats& stats, std::ostream* out) { *out << stats.jsonString(); }

}  // namespace morrowlake
