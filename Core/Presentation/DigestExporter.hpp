#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayDigest.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Days/WeekStore.hpp"

namespace morrowlake {

// The stored digests of a range of days (day records, the threads they name, thread days and
// weekly roll-ups) as one export text, Markdown for people or JSON for programs. Only reads.
struct DigestExporter {
    struct Format {
        enum Value : uint8_t { markdown, json };

        constexpr Format(Value value) : value(value) {}

        static std::optional<Format> fromRawValue(std::string_view raw);
        static const std::array<Format, 2>& allCases();

        // "markdown", "json".
        std::string_view rawValue() const;
        // "md", "json".
        std::string_view fileExtension() const;
        // "Markdown", "JSON".
        std::string_view displayName() const;

        friend constexpr bool operator==(Format, Format) = default;

        Value value;
    };

    struct Payload {
        std::string from;  // as the caller passed them
        std::string to;
        std::vector<DayRecord> days;          // ascending date
        std::vector<ThreadRecord> threads;    // those with a thread day in the range, by id
        std::vector<ThreadDay> threadDays;    // by date, then thread id
        std::vector<WeekRecord> weeks;        // the weeks of `days` that have a row, by week key

        bool isEmpty() const { return days.empty() && threadDays.empty(); }

        friend bool operator==(const Payload&, const Payload&) = default;
    };

    // Reads through the day store, the thread registry and the week store, one after another;
    // their errors pass through. Week keys are taken in `calendar`.
    static Payload load(const std::shared_ptr<Database>& database, std::string_view from, std::string_view to,
                        const Calendar& calendar = Calendar::current());

    // Ends with a line feed. Stored texts are kept on their line.
    static std::string markdown(const Payload& payload);
    // Pretty-printed with sorted keys by the JSON writer; throws JSONWriteError.
    static std::string json(const Payload& payload);
    // `json` for json, `markdown` for any other format (`export` is taken by the language).
    static std::string exportText(const Payload& payload, Format format);
    // "morrowlake-" + from + "_" + to + "." + the extension, keys as passed.
    static std::string suggestedFilename(std::string_view from, std::string_view to, Format format);

    // Below 1 "trace", 1 "light", 2 "steady", 3 and above "deep".
    static std::string_view intensityWord(int64_t intensity);
};

}  // namespace morrowlake
