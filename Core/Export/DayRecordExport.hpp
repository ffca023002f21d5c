#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

// Each day of a range that holds anything, as the activity window derives it (active minutes,
// statistics, places), for the activity export: a JSON value to embed and a Markdown section.
struct DayRecordExport {
    // The export's range error, also thrown by the tracker export.
    class ExportError : public MorrowlakeError {
    public:
        enum class Kind { invalidRange };

        // "Choose a valid date range to export."
        static ExportError invalidRange();

        Kind kind() const { return kind_; }

    private:
        ExportError(Kind kind, const char* sentence) : MorrowlakeError(sentence), kind_(kind) {}

        Kind kind_;
    };

    struct Day {
        std::string dayKey;
        std::optional<int64_t> activeMinutes;
        std::optional<DayStats> stats;
        std::optional<DayPlaces> places;

        friend bool operator==(const Day&, const Day&) = default;
    };

    struct Payload {
        std::string from;  // the smaller key
        std::string to;
        std::vector<Day> days;  // ascending, only days that hold something

        bool isEmpty() const { return days.empty(); }

        friend bool operator==(const Payload&, const Payload&) = default;
    };

    // The keys in either order; both must be calendar days' keys ("%04d-%02d-%02d" of a real
    // date), else ExportError. One period read for the whole range. `isCancelled` is asked
    // before the read and before each day; true throws CancellationError and returns nothing.
    // Errors of the period reader pass through.
    static Payload load(Database& database, std::string_view from, std::string_view to, Instant now,
                        const RootAvailability& availableRoots, const std::function<bool()>& isCancelled = {},
                        const Calendar& calendar = Calendar::current());

    // `days`, `from`, `to`, `version`; statistics and places in their stored JSON forms, an
    // absent value leaving its key out.
    static nlohmann::json jsonObject(const Payload& payload);
    // Ends with a line feed; counts with the locale's digit grouping.
    static std::string markdown(const Payload& payload, const Locale& locale = Locale::current());
    // One tree's block: bold title, one line per place, an empty line; nothing for no places.
    static std::vector<std::string> treeLines(const std::vector<DayPlaces::Place>& places, std::string_view title,
                                              std::string_view unit, const Locale& locale = Locale::current());
};

}  // namespace morrowlake
