#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Presentation/DayLanes.hpp"

namespace morrowlake {

class CLIEntry;
class Database;
class EventStore;
struct Calendar;
struct NoisyDirectory;

// Why a debug command could not do its work; what() is the sentence the tool prints.
class CLIError : public MorrowlakeError {
public:
    enum class Case { hookFailed, hookNotFound, hookNotExecutable };

    static CLIError hookFailed(int status);
    static CLIError hookNotFound();
    // A script given by path that could not run as the hook: missing, no regular file, or
    // without the right to execute it.
    static CLIError hookNotExecutable(const std::filesystem::path& script);

    Case errorCase() const { return case_; }
    int status() const { return status_; }  // hookFailed

private:
    CLIError(Case errorCase, int status, std::string sentence);

    Case case_;
    int status_;
};

// The support views of a throwaway data folder: the state report, the raw event and change
// listings, the live tail, and `debug hook-line`, the Claude Code integration end to end
// without Claude Code. Everything but hook-line only reads; every line goes to standard output.
class DebugCommands {
public:
    static constexpr const char* sessionPrefix = "debug-";
    static constexpr int64_t defaultEventsLast = 20;
    static constexpr int64_t defaultChangesLast = 30;
    // The events `status` tallies by kind, and the events a follow poll reads.
    static constexpr int64_t countedEvents = 5000;
    static constexpr int64_t followPollEvents = 200;
    static constexpr std::chrono::seconds tailPollInterval{2};
    static constexpr const char* noCollectorLine = "  (no collector has reported yet — launch Morrowlake once)";

    // `clock`: "now" of the report and the day keys; the system clock unless a test sets one.
    explicit DebugCommands(const CLIEntry& entry, std::shared_ptr<const Clock> clock = nullptr);

    // `debug status`: the state the collectors and jobs left, read once; a store failure is thrown
    // after the lines printed so far.
    void status(const std::shared_ptr<Database>& database, const std::filesystem::path& databaseURL) const;
    // `debug events`: the newest `last` events, oldest first, and their count.
    void events(const std::shared_ptr<Database>& database, int64_t last) const;
    // `debug changes`: the newest `last` change rows, oldest first, and the table's row count.
    void changes(const std::shared_ptr<Database>& database, int64_t last) const;
    // `debug wifi`: the day's Wi-Fi lanes as the day view builds them, most observed first.
    void wifi(const std::shared_ptr<Database>& database, const std::string& dayKey) const;
    // One network's line of `debug wifi`.
    static std::string wifiLine(const DayLanes::Lane& lane, const Calendar& calendar);
    // `debug tail`: the newest `last` events; with `follow`, every later one once, polling every
    // 2 seconds on a read-only opening of its own that is closed between polls.
    void tail(const std::filesystem::path& databaseURL, const std::optional<DatabaseKey>& key, bool follow,
              int64_t last) const;

    // The "capture" line of the report: "running", "paused until …" or "running (pause expired …)".
    std::string pauseDescription(const std::map<std::string, std::string>& state) const;
    // (kind, count) for every event kind in order, over the newest 5,000 events.
    static std::vector<std::pair<std::string, int64_t>> countsByKind(EventStore& store);
    // The stored noisy-folder list; empty when absent or unreadable.
    static std::vector<NoisyDirectory> decodeNoisy(const std::optional<std::string>& text);

    // Prints "wrote a N-byte payload through SCRIPT" and the inbox's size. Throws CLIError,
    // and the failure to start the script.
    void hookLine(const std::string& text, const std::optional<std::string>& hookPath,
                  const std::optional<std::string>& cwd) const;

    // An existing regular file this process may execute: what Claude Code runs as the hook.
    static bool isExecutableFile(const std::filesystem::path& script);

    // The compact payload a prompt-submit hook gets: keys sorted, "/" plain.
    static std::string payload(const std::string& prompt, const std::string& cwd, const std::string& sessionID);
    // "debug-" and the first 8 characters of a fresh random UUID in upper case.
    static std::string sessionID();

    // The table's rows: the prompt must be given and not empty; the others open the database
    // read-only (tail: only find its key) with "--last" or the default.
    static int dispatchHookLine(CLIEntry& entry);
    static int dispatchStatus(CLIEntry& entry);
    static int dispatchEvents(CLIEntry& entry);
    static int dispatchChanges(CLIEntry& entry);
    static int dispatchTail(CLIEntry& entry);
    static int dispatchWiFi(CLIEntry& entry);

private:
    // "--hook", which must be an executable file (else CLIError::hookNotExecutable), else the
    // script shipped beside the program; never a path relative to the current folder, which
    // would run whatever a checkout holds.
    std::optional<std::filesystem::path> resolveHook(const std::optional<std::string>& explicitPath) const;
    // The script's exit status (128 + the signal when one ended it).
    int runScript(const std::filesystem::path& script, const std::string& input) const;

    // One line on standard output, its outside texts made harmless to a terminal.
    void show(std::string_view line) const;

    const CLIEntry& entry_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace morrowlake
