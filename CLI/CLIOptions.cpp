#include "CLI/CLIOptions.hpp"

#include <algorithm>
#include <limits>

#include "CLI/Commands/DemoDatabase.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Places/PlaceWeight.hpp"

namespace morrowlake {

namespace {

// Digits only (at least one), as a magnitude; none past 2^64 - 1.
std::optional<uint64_t> magnitude(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::filesystem::path fileLocation(const std::string& word) {
    std::filesystem::path path(PathText::expandingTilde(word));
    if (path.is_relative()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error) return absolute;
    }
    return path;
}

const std::string placesSection = R"(PLACES (docs/PLACES.md)
  morrowlake-cli places         [--range day|week|4weeks|quarter] [--date YYYY-MM-DD]
                                [--tree changes|attention|websites|agents] [--db PATH]
  morrowlake-cli places explain [same options]

  places          the adaptive rollup, as an indented tree with shares and the
                  here / away split. A `· N places` row is a cluster: its top
                  children are listed under it, muted.
  places explain  the decision at every node the rollup looked at: budget N of M
                  per project boundary, then shown, dominated → descended, split,
                  clustered, folded, trimmed)";

const std::string shipSection = R"(RETENTION AND HOOK
  morrowlake-cli retention run   --db PATH
  morrowlake-cli retention sweep --db PATH
                                 # sweep = the launch sweep: removed worktrees,
                                 # throwaway containers, vanished roots. Both delete
                                 # rows: point them at a copy in a throwaway
                                 # container. The live container is always refused.
  morrowlake-cli hook status     [--settings PATH] [--hook PATH]
  morrowlake-cli hook diff       [--settings PATH] [--hook PATH]
  morrowlake-cli hook install    [--settings PATH] [--hook PATH] [--yes]
  morrowlake-cli hook uninstall  [--settings PATH] [--hook PATH] [--yes])";

const std::string accessSection = R"(ACCESS (opt-in, read-only; docs/ACCESS.md)

  morrowlake-cli mcp                     [--db PATH]
      Speak MCP over stdin/stdout. This is what an AI client launches.

  morrowlake-cli access status           [--db PATH] [--last 10]
      Whether access is on, which scopes, the HTTP port, and recent reads.

  morrowlake-cli access query TOOL 'JSON'  [--db PATH] [--compact]
      Run one tool locally and print the JSON. TOOL may be given with or
      without the morrowlake_ prefix. For debugging a client's arguments.
      e.g. access query places '{"range":"week","explain":true}'

  morrowlake-cli access tools            List the tools and their arguments.

Turning access on is only possible in Morrowlake › Settings › Access. These
commands read that setting; they never change it.)";

// The options that consume the next word, as the constructor reads them.
bool takesValue(std::string_view word) {
    for (std::string_view option : {"--last", "-n", "--weeks", "--seed", "--db", "--hook", "--date", "--bundle",
                                    "--url", "--cwd", "--settings", "--document"}) {
        if (word == option) return true;
    }
    return false;
}

bool isFlag(std::string_view word) {
    return word == "--follow" || word == "-f" || word == "--no-interpretation" || word == "--help" || word == "-h";
}

// One option word of the whole tool: the long name it stands for, whether it takes the next
// word, what that word must be (for the sentence of a mistake) and the check of it.
struct OptionRule {
    std::string_view word;
    std::string_view name;
    bool takesValue;
    std::string_view what = {};
    bool (*valid)(std::string_view) = nullptr;
};

bool isDay(std::string_view value) { return LocalDay::strictRange(value, Calendar::current()).has_value(); }

const std::vector<OptionRule>& optionRules() {
    static const std::vector<OptionRule> rules = [] {
        constexpr std::string_view path = "a path";
        const auto count = [](std::string_view value) {
            const std::optional<int64_t> number = CLIOptions::signedNumber(value);
            return number && *number >= 1;
        };
        const auto weeks = [](std::string_view value) {
            const std::optional<int64_t> number = CLIOptions::signedNumber(value);
            return number && *number >= 1 && *number <= DemoDatabase::maxWeeks;
        };
        const auto seed = [](std::string_view value) { return CLIOptions::unsignedNumber(value).has_value(); };
        const auto range = [](std::string_view value) {
            return value == "day" || value == "week" || value == "4weeks" || value == "month" || value == "quarter";
        };
        const auto tree = [](std::string_view value) { return PlaceTreeKind::fromRawValue(value).has_value(); };
        static const std::string weeksText = "a whole number from 1 to " + std::to_string(DemoDatabase::maxWeeks);
        static const std::string seedText =
            "a whole number from 0 to " + std::to_string(std::numeric_limits<uint64_t>::max());
        return std::vector<OptionRule>{
            {"--last", "--last", true, "a whole number of 1 or more", count},
            {"-n", "--last", true, "a whole number of 1 or more", count},
            {"--weeks", "--weeks", true, weeksText, weeks},
            {"--seed", "--seed", true, seedText, seed},
            {"--date", "--date", true, "a day as YYYY-MM-DD", isDay},
            {"--range", "--range", true, "one of day, week, 4weeks, quarter", range},
            {"--tree", "--tree", true, "one of changes, attention, websites, agents", tree},
            {"--db", "--db", true, path},
            {"--hook", "--hook", true, path},
            {"--cwd", "--cwd", true, path},
            {"--settings", "--settings", true, path},
            {"--document", "--document", true, path},
            {"--bundle", "--bundle", true, "an application identifier"},
            {"--url", "--url", true, "an address"},
            {"--follow", "--follow", false},
            {"-f", "--follow", false},
            {"--compact", "--compact", false},
            {"--yes", "--yes", false},
            {"-y", "--yes", false},
            {"--no-interpretation", "--no-interpretation", false},
            {"--help", "--help", false},
            {"-h", "--help", false},
        };
    }();
    return rules;
}

// Read by every command: help, and the deprecated switch old scripts still pass.
bool acceptedEverywhere(std::string_view name) { return name == "--help" || name == "--no-interpretation"; }

// A word as a mistake quotes it: a pasted paragraph stays one line.
std::string inQuotes(std::string_view word) {
    constexpr int64_t longest = 80;
    std::string text = Trim::clamp(word, longest);
    if (text.size() < word.size()) text += "…";
    return "“" + text + "”";
}

}  // namespace

std::optional<std::string> CLIOptions::mistake(const std::vector<std::string>& words, std::string_view command,
                                               const std::vector<std::string_view>& accepted,
                                               std::optional<size_t> freeText) {
    const std::string tool = "morrowlake-cli " + std::string(command);
    size_t positional = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const auto rule = std::find_if(optionRules().begin(), optionRules().end(),
                                       [&](const OptionRule& candidate) { return candidate.word == word; });
        if (rule == optionRules().end()) {
            const bool free = freeText && positional == *freeText;
            ++positional;
            if (!free && word.size() > 1 && word[0] == '-') return tool + " has no option " + inQuotes(word) + ".";
            continue;
        }
        if (!acceptedEverywhere(rule->name) &&
            std::find(accepted.begin(), accepted.end(), rule->name) == accepted.end()) {
            return tool + " has no option " + inQuotes(word) + ".";
        }
        if (!rule->takesValue) continue;
        if (i + 1 >= words.size()) return word + " needs a value: " + std::string(rule->what) + ".";
        const std::string& value = words[++i];
        if (rule->valid && !rule->valid(value)) {
            return word + " must be " + std::string(rule->what) + ", got " + inQuotes(value) + ".";
        }
    }
    return std::nullopt;
}

std::optional<size_t> CLIOptions::commandPosition(const std::vector<std::string>& words) {
    for (size_t i = 0; i < words.size(); ++i) {
        if (takesValue(words[i])) {
            ++i;
        } else if (!isFlag(words[i])) {
            return i;
        }
    }
    return std::nullopt;
}

const std::string& CLIOptions::generalSection() {
    static const std::string text = R"(morrowlake-cli — Morrowlake's database and its helpers, from a terminal

USAGE
  morrowlake-cli debug events    [--last N] [--db PATH]
  morrowlake-cli debug changes   [--last N] [--db PATH]
  morrowlake-cli debug status    [--db PATH]
  morrowlake-cli debug days      [--last N] [--db PATH]
  morrowlake-cli debug tail      [--follow] [--last N] [--db PATH]
  morrowlake-cli debug wifi      [--date YYYY-MM-DD] [--db PATH]
  morrowlake-cli debug devices   [--date YYYY-MM-DD] [--db PATH]   recorded microphone/camera use
  morrowlake-cli debug devices   --follow                          what is in use right now
  morrowlake-cli debug power     [--date YYYY-MM-DD] [--db PATH]   recorded screen kept on and kept awake
  morrowlake-cli debug power     --follow                          what keeps the screen on or this computer awake now
  morrowlake-cli debug vpn       [--date YYYY-MM-DD] [--db PATH]   recorded VPN tunnels
  morrowlake-cli debug vpn       --follow                          VPN tunnels up right now
  morrowlake-cli debug hook-line "<prompt>" [--hook PATH] [--cwd PATH]
  morrowlake-cli debug ignore    "<window title>" [--bundle ID] [--url URL]
                                 [--document PATH] [--settings PATH]
  morrowlake-cli debug report    [--db PATH]   the diagnostic report, for support
  morrowlake-cli debug sql       "<SQL>" --db PATH   sqlite3 for a throwaway container's
                                 encrypted database (the live one refuses); prints the
                                 rows of any statement. ATTACH is refused: it would
                                 reach a file past --db and the live-folder refusal
  morrowlake-cli db path         [--db PATH]
  morrowlake-cli demo-db PATH    [--weeks 8] [--seed 42]

OPTIONS
  --last N        how many rows to show (default 20 for events, 30 for days)
  --date DAY      the day to read, YYYY-MM-DD (default today)
  --db PATH       database to read (default: ~/.local/share/Morrowlake/morrowlake.sqlite)
  --follow        keep printing events as they land (polls every 2 s); with
                  `debug devices`, `debug power` and `debug vpn`, watch them live
  --hook PATH     the Claude hook script to pipe a fake payload through
  --cwd PATH      the working directory reported in that payload
  --bundle ID     the app the window belongs to (default: com.google.Chrome)
  --url URL       the page address, as the window collector would read it
  --document PATH the document the window is showing
  --settings PATH settings.json to judge with (default: the live one)
  --weeks N       how many ISO weeks of demo data to fabricate (default 8)
  --seed N        the demo generator's seed; the same seed gives the same data
  --no-interpretation  deprecated and ignored: demo containers never hold digests,
                  threads or weekly rollups any more. Still accepted so old scripts run
  --help          this text)";
    return text;
}

std::string CLIOptions::helpText(std::string_view topic) {
    if (topic == "places") return placesSection;
    if (topic == "retention" || topic == "hook") return shipSection;
    if (topic == "mcp" || topic == "access") return accessSection;
    return generalSection() + "\n\n" + placesSection + "\n\n" + shipSection + "\n\n" + accessSection;
}

std::optional<int64_t> CLIOptions::signedNumber(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    std::optional<uint64_t> value = magnitude(word);
    if (!value) return std::nullopt;
    constexpr uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (*value > largest + 1) return std::nullopt;
        return *value == largest + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(*value);
    }
    if (*value > largest) return std::nullopt;
    return static_cast<int64_t>(*value);
}

std::optional<uint64_t> CLIOptions::unsignedNumber(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    std::optional<uint64_t> value = magnitude(word);
    if (!value || (negative && *value != 0)) return std::nullopt;
    return value;
}

CLIOptions::CLIOptions(const std::vector<std::string>& words) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A value-taking option consumes the next word whatever it is; at the end it is ignored.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= words.size()) return nullptr;
            return &words[++i];
        };
        if (word == "--last" || word == "-n") {
            if (const std::string* next = value()) last = signedNumber(*next);
        } else if (word == "--weeks") {
            if (const std::string* next = value()) weeks = signedNumber(*next);
        } else if (word == "--seed") {
            if (const std::string* next = value()) seed = unsignedNumber(*next);
        } else if (word == "--db") {
            if (const std::string* next = value()) databaseURL = fileLocation(*next);
        } else if (word == "--follow" || word == "-f") {
            follow = true;
        } else if (word == "--hook") {
            if (const std::string* next = value()) hookPath = *next;
        } else if (word == "--date") {
            if (const std::string* next = value()) date = *next;
        } else if (word == "--bundle") {
            if (const std::string* next = value()) bundleID = *next;
        } else if (word == "--url") {
            if (const std::string* next = value()) url = *next;
        } else if (word == "--cwd") {
            if (const std::string* next = value()) cwd = PathText::expandingTilde(*next);
        } else if (word == "--settings") {
            if (const std::string* next = value()) settingsPath = PathText::expandingTilde(*next);
        } else if (word == "--document") {
            if (const std::string* next = value()) document = PathText::expandingTilde(*next);
        } else if (word == "--no-interpretation") {
            // Deprecated; still accepted so that old scripts run.
        } else if (word == "--help" || word == "-h") {
            help = true;
        } else {
            positional.push_back(word);
        }
    }
    if (!positional.empty()) command = positional[0];
    if (positional.size() > 1) subcommand = positional[1];
    if (positional.size() > 2) arguments.assign(positional.begin() + 2, positional.end());
}

}  // namespace morrowlake
