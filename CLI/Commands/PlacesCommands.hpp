#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/PlacesLoader.hpp"

namespace morrowlake {

class CLIDatabase;
class CLIEntry;

// The places command's own reading of the words after the program path.
struct PlacesOptions {
    std::vector<std::string> positional;      // the command word first
    std::optional<std::string> databasePath;  // --db, as typed
    std::string range = "day";                // --range
    std::optional<std::string> date;          // --date
    std::optional<std::string> tree;          // --tree

    PlacesOptions() = default;
    // Left to right; "--range" as the last word keeps "day", the others as the last word set
    // nothing. Unknown options are positional.
    explicit PlacesOptions(const std::vector<std::string>& arguments);

    // The first and last day of the window ending on `date` (else today): 1, 7, 28 (4weeks,
    // month) or 91 (quarter) days. None for another range, or a date that is no real day.
    std::optional<std::pair<std::string, std::string>> days(Instant now, const Calendar& calendar) const;

    bool operator==(const PlacesOptions&) const = default;
};

// `places [show|explain]`: the rolled places of every tree kind for a window of days, read from
// a throwaway database with the key of purpose debugRead (the live folder is refused). Usage
// and database messages go to standard output, thrown errors to standard error.
class PlacesCommands {
public:
    // `dim`: dim the project annotations (standard output is a terminal).
    PlacesCommands(const CLIDatabase& database, Environment environment, std::shared_ptr<const Clock> clock,
                   std::ostream& out, std::ostream& err, bool dim);

    // Every word after the program path ("places" first); the exit status.
    int dispatch(const std::vector<std::string>& arguments);

    // "CHANGES  ·  raw rows", with "  ·  N day(s) with nothing stored" when days are missing.
    static std::string header(const PlacesRange& range);
    // The places section of the help text.
    static std::string usage();

    // The table's row.
    static int run(CLIEntry& entry);

private:
    int show(const PlacesOptions& options, bool explain);

    const CLIDatabase& database_;
    Environment environment_;
    std::shared_ptr<const Clock> clock_;
    std::ostream& out_;
    std::ostream& err_;
    bool dim_;
};

}  // namespace morrowlake
