#include "CLI/Commands/PlacesCommands.hpp"

#include <unistd.h>

#include <cctype>
#include <exception>
#include <ostream>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "CLI/CLIOptions.hpp"
#include "CLI/Commands/PlacesFormat.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

namespace {

constexpr const char* keyCommand = "morrowlake-cli places";

std::optional<int> firstDayOffset(const std::string& range) {
    if (range == "day") return 0;
    if (range == "week") return -6;
    if (range == "4weeks" || range == "month") return -27;
    if (range == "quarter") return -90;
    return std::nullopt;
}

}  // namespace

PlacesOptions::PlacesOptions(const std::vector<std::string>& words) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string* next = i + 1 < words.size() ? &words[i + 1] : nullptr;
        if (word == "--db") {
            databasePath = next ? std::optional<std::string>(*next) : std::nullopt;
            ++i;
        } else if (word == "--range") {
            if (next) range = *next;
            ++i;
        } else if (word == "--date") {
            date = next ? std::optional<std::string>(*next) : std::nullopt;
            ++i;
        } else if (word == "--tree") {
            tree = next ? std::optional<std::string>(*next) : std::nullopt;
            ++i;
        } else {
            positional.push_back(word);
        }
    }
}

std::optional<std::pair<std::string, std::string>> PlacesOptions::days(Instant now, const Calendar& calendar) const {
    const std::string last = date.value_or(LocalDay::dayKey(now, calendar));
    // Only a real day: a lenient parse would roll "2024-02-30" into March and list nothing.
    if (!LocalDay::strictRange(last, calendar)) return std::nullopt;
    std::optional<int> offset = firstDayOffset(range);
    if (!offset) return std::nullopt;
    std::optional<std::string> first = LocalDay::dayKey(*offset, last, calendar);
    if (!first) return std::nullopt;
    return std::make_pair(*first, last);
}

PlacesCommands::PlacesCommands(const CLIDatabase& database, Environment environment,
                               std::shared_ptr<const Clock> clock, std::ostream& out, std::ostream& err, bool dim)
    : database_(database),
      environment_(std::move(environment)),
      clock_(std::move(clock)),
      out_(out),
      err_(err),
      dim_(dim) {}

int PlacesCommands::dispatch(const std::vector<std::string>& arguments) {
    const PlacesOptions options(arguments);
    const std::string subcommand = options.positional.size() >= 2 ? options.positional[1] : "show";
    if (subcommand != "show" && subcommand != "explain") {
        return CLIEntry::mistake("Unknown command “places " + subcommand + "”.", usage(), true, out_, err_);
    }
    try {
        return show(options, subcommand == "explain");
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        Log::app().failure("places failed", failure, LogLevel::info);
        out_.flush();
        err_ << describe(failure) << '\n';
        err_.flush();
        return static_cast<int>(CLIStatus::failure);
    }
}

int PlacesCommands::show(const PlacesOptions& options, bool explain) {
    std::filesystem::path databaseURL = AppPaths::live(environment_).databaseURL();
    if (options.databasePath) {
        databaseURL = PathText::expandingTilde(*options.databasePath, AppPaths::homeDirectory(environment_).string());
        std::error_code error;
        if (databaseURL.is_relative()) {
            std::filesystem::path absolute = std::filesystem::absolute(databaseURL, error);
            if (!error) databaseURL = absolute;
        }
    }
    std::error_code missing;
    if (!std::filesystem::exists(databaseURL, missing)) {
        out_ << "No database at " << databaseURL.string() << ". Launch Morrowlake once, or pass --db PATH.\n";
        out_.flush();
        return static_cast<int>(CLIStatus::failure);
    }
    const Calendar calendar = Calendar::current();
    const std::optional<std::pair<std::string, std::string>> window = options.days(clock_->now(), calendar);
    if (!window) {
        out_ << usage() << '\n';
        out_.flush();
        return static_cast<int>(CLIStatus::usage);
    }

    const std::optional<DatabaseKey> key = database_.key(databaseURL, CLIDatabase::Purpose::debugRead, keyCommand);
    const std::shared_ptr<Database> database = CLIDatabase::openReadOnly(databaseURL, key);
    RootAvailability::System system;
    system.environment = environment_;
    PlacesLoader loader(std::make_shared<EventStore>(database, clock_, calendar),
                        std::make_shared<ChangeStore>(database, calendar),
                        std::make_shared<AgentWorkStore>(database, calendar),
                        std::make_shared<DayPlacesStore>(database, clock_), clock_, calendar,
                        PlaceRollup::Configuration::standard, RootAvailability::live(system));

    out_ << window->first << " … " << window->second << "  ·  " << options.range << '\n';
    std::vector<PlaceTreeKind> kinds(PlaceTreeKind::allCases().begin(), PlaceTreeKind::allCases().end());
    if (options.tree) {
        if (std::optional<PlaceTreeKind> named = PlaceTreeKind::fromRawValue(*options.tree)) kinds = {*named};
    }
    for (PlaceTreeKind kind : kinds) {
        const PlacesRange range = loader.range(kind, window->first, window->second);
        out_ << '\n' << header(range) << '\n';
        if (range.places.rows.empty()) {
            out_ << "  (nothing)\n";
            continue;
        }
        if (explain) {
            for (const std::string& line : PlacesFormat::explanation(range.decisions)) out_ << line << '\n';
            out_ << "\n  shown:\n";
        }
        for (const std::string& line : PlacesFormat::tree(range.places, dim_)) out_ << line << '\n';
        out_.flush();
    }
    out_.flush();
    return static_cast<int>(CLIStatus::success);
}

std::string PlacesCommands::header(const PlacesRange& range) {
    std::string title(range.kind.displayName());
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string text = title + "  ·  " + (range.fromRawRows ? "raw rows" : "stored day_places");
    if (!range.missingDays.empty()) {
        text += "  ·  " + std::to_string(range.missingDays.size()) + " day(s) with nothing stored";
    }
    return text;
}

std::string PlacesCommands::usage() { return CLIOptions::helpText("places"); }

int PlacesCommands::run(CLIEntry& entry) {
    PlacesCommands commands(entry.database(), entry.environment(), SystemClock::shared(), entry.out(), entry.err(),
                            ::isatty(STDOUT_FILENO) == 1);
    return commands.dispatch(entry.arguments());
}

}  // namespace morrowlake
