#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// The one option record of the tool, parsed once from the words after the program path.
// Parsing never fails and prints nothing: a value-taking option always consumes the next word,
// a later occurrence replaces an earlier one, and any other word is positional.
struct CLIOptions {
    std::string command;
    std::string subcommand;
    std::optional<int64_t> last;                       // --last, -n
    std::optional<std::filesystem::path> databaseURL;  // --db, tilde expanded, absolute
    bool follow = false;                               // --follow, -f
    std::optional<std::string> hookPath;               // --hook, as typed
    std::optional<std::string> cwd;                    // --cwd, tilde expanded
    std::optional<int64_t> weeks;                      // --weeks
    std::optional<uint64_t> seed;                      // --seed
    std::optional<std::string> date;                   // --date, as typed
    std::optional<std::string> bundleID;               // --bundle, as typed
    std::optional<std::string> settingsPath;           // --settings, tilde expanded
    std::optional<std::string> url;                    // --url, as typed
    std::optional<std::string> document;               // --document, tilde expanded
    bool help = false;                                 // --help, -h
    std::vector<std::string> arguments;                // positional words after the second

    CLIOptions() = default;
    explicit CLIOptions(const std::vector<std::string>& arguments);

    // "places", "retention"/"hook" and "mcp"/"access" have a section of their own; any other
    // topic, the empty one included, gives every section. No final line feed.
    static std::string helpText(std::string_view topic);
    // Where the parse finds the command word: the index of the first positional word.
    static std::optional<size_t> commandPosition(const std::vector<std::string>& arguments);

    // The general section alone: the usage text of an unknown command.
    static const std::string& generalSection();

    // An optional sign and decimal digits only, within the type's range; else none.
    static std::optional<int64_t> signedNumber(std::string_view word);
    // The same for an unsigned number: a negative one is none ("-0" is 0).
    static std::optional<uint64_t> unsignedNumber(std::string_view word);

    // The first mistake among the words of a command line, as one sentence: an option the
    // command does not read ("morrowlake-cli debug events has no option “--bogus”."), an
    // option given no value, or a value outside what the option takes. `command` is the
    // command's words ("debug events"); `accepted` the options it reads, by their long names;
    // `freeText` the index among the positional words (the command word is 0) of the one word
    // that may start with "-": a prompt, a title, a statement. Every other word starting with
    // "-" is taken for an option. None when the line has no mistake.
    static std::optional<std::string> mistake(const std::vector<std::string>& words, std::string_view command,
                                              const std::vector<std::string_view>& accepted,
                                              std::optional<size_t> freeText = std::nullopt);

    bool operator==(const CLIOptions&) const = default;
};

}  // namespace morrowlake
