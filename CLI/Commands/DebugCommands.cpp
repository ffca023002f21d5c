#include "CLI/Commands/DebugCommands.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "CLI/CLIFormat.hpp"
#include "Collectors/Files/NoisyDirectory.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Agents/Codex/CodexSessionParser.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/SecureRandom.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Presentation/DayLanesLoader.hpp"

namespace morrowlake {

namespace {

constexpr const char* shell = "/bin/sh";
constexpr std::string_view statusPrefix = "collector.status.";
constexpr std::string_view codexFilePrefix = "codex.file.";
constexpr std::string_view codexSeededPrefix = "codex.seeded.";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The counts of a change row that are at least 1, "here 3, agent 1".
std::string changeCounts(const ChangeRow& row) {
    std::string text;
    const std::pair<const char*, int64_t> counts[] = {{"here ", row.here}, {"away ", row.away}, {"agent ", row.agent}};
    for (const auto& [label, count] : counts) {
        if (count < 1) continue;
        if (!text.empty()) text += ", ";
        text += label + std::to_string(count);
    }
    return text;
}

std::string changeLine(const ChangeRow& row) {
    std::string line = CLIFormat::timestamp(row.bucketTs) + "  " + (row.isDir ? "dir " : "file") + "  ";
    line += CLIFormat::padded(CLIFormat::cut(row.path.empty() ? "(root)" : row.path, 52, 51), 54);
    line += changeCounts(row);
    const std::vector<std::string> flags = row.flags.wireNames();
    if (!flags.empty()) {
        line += "  {";
        for (size_t i = 0; i < flags.size(); ++i) line += (i ? "," : "") + flags[i];
        line += "}";
    }
    line += "   [" + row.root + "]";
    return line;
}

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A script that never reads its input must not end the tool with SIGPIPE: its exit status
// is what the command reports.
class IgnoredBrokenPipe {
public:
    IgnoredBrokenPipe() { previous_ = ::signal(SIGPIPE, SIG_IGN); }
    ~IgnoredBrokenPipe() { ::signal(SIGPIPE, previous_); }
    IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
    IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;

private:
    sighandler_t previous_;
};

}  // namespace

CLIError::CLIError(Case errorCase, int status, std::string sentence)
    : MorrowlakeError(std::move(sentence)), case_(errorCase), status_(status) {}

CLIError CLIError::hookFailed(int status) {
    return CLIError(Case::hookFailed, status, "The hook script exited with status " + std::to_string(status) + ".");
}

CLIError CLIError::hookNotFound() {
    return CLIError(Case::hookNotFound, 0, "Could not find morrowlake-claude-hook.sh. Pass --hook PATH.");
}

CLIError CLIError::hookNotExecutable(const std::filesystem::path& script) {
    return CLIError(Case::hookNotExecutable, 0, "No executable hook script at " + script.string() + ".");
}

bool DebugCommands::isExecutableFile(const std::filesystem::path& script) {
    std::error_code error;
    return std::filesystem::is_regular_file(script, error) && ::access(script.c_str(), X_OK) == 0;
}

DebugCommands::DebugCommands(const CLIEntry& entry, std::shared_ptr<const Clock> clock)
    : entry_(entry), clock_(clock ? std::move(clock) : SystemClock::shared()) {}

std::string DebugCommands::sessionID() {
    // The first 8 characters of a UUID's text are its first four bytes in hex.
    std::array<uint8_t, 4> bytes{};
    SecureRandom::fill(bytes);
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return std::string(sessionPrefix) + text;
}

std::string DebugCommands::payload(const std::string& prompt, const std::string& cwd, const std::string& sessionID) {
    nlohmann::json object = nlohmann::json::object();
    object["cwd"] = cwd;
    object["hook_event_name"] = ClaudeHookInstaller::promptEventKey;
    object["prompt"] = prompt;
    object["session_id"] = sessionID;
    return JSONWriter::write(object, {});
}

std::optional<std::filesystem::path> DebugCommands::resolveHook(const std::optional<std::string>& explicitPath) const {
    if (explicitPath) {
        std::filesystem::path given(
            PathText::expandingTilde(*explicitPath, AppPaths::homeDirectory(entry_.environment()).string()));
        // Never another script in its place: this is the one the user asked to try.
        if (!isExecutableFile(given)) throw CLIError::hookNotExecutable(given);
        return given;
    }
    std::filesystem::path shipped = ClaudeHookInstaller::bundledScriptURL();
    if (isFile(shipped)) return shipped;
    return std::nullopt;
}

int DebugCommands::runScript(const std::filesystem::path& script, const std::string& input) const {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "Could not make a pipe");

    std::vector<std::string> variables;
    for (const auto& [name, value] : entry_.environment()) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string scriptPath = script.string();
    char* argv[] = {const_cast<char*>(shell), scriptPath.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    pid_t pid = 0;
    // Anything the tool printed so far comes before what the script prints.
    entry_.out().flush();
    const int started = ::posix_spawn(&pid, shell, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    if (started != 0) {
        ::close(pipe[1]);
        throw std::system_error(started, std::generic_category(), std::string("Could not start ") + shell);
    }

    {
        IgnoredBrokenPipe ignored;
        size_t written = 0;
        while (written < input.size()) {
            const ssize_t n = ::write(pipe[1], input.data() + written, input.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the script closed its input; its status tells how it went
            written += static_cast<size_t>(n);
        }
        ::close(pipe[1]);
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "Could not wait for the hook script");
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void DebugCommands::hookLine(const std::string& text, const std::optional<std::string>& hookPath,
                             const std::optional<std::string>& cwd) const {
    const std::optional<std::filesystem::path> script = resolveHook(hookPath);
    if (!script) throw CLIError::hookNotFound();

    std::string folder;
    if (cwd) {
        folder = *cwd;
    } else {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
    }
    const std::string input = payload(text, folder, sessionID());

    const int status = runScript(*script, input);
    if (status != 0) throw CLIError::hookFailed(status);

    // The inbox the shipped script appends to: MORROWLAKE_HOME's when set, as the script finds it.
    const std::filesystem::path inbox = AppPaths::live(entry_.environment()).claudeInboxURL();
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(inbox, error);
    if (error) size = 0;

    entry_.print("wrote a " + std::to_string(input.size()) + "-byte payload through " + script->string());
    entry_.print("inbox " + inbox.string() + " is now " + std::to_string(size) + " byte(s)");
}

std::string DebugCommands::pauseDescription(const std::map<std::string, std::string>& state) const {
    auto stored = state.find(CollectorsStateKeys::capturePausedUntil);
    if (stored == state.end()) return "running";
    std::optional<int64_t> until = CollectorStateStore::parseInteger(stored->second);
    if (!until) return "running";
    // Whole seconds: a deadline equal to the current second has passed.
    if (*until > unixSeconds(clock_->now())) return "paused until " + CLIFormat::timestamp(*until);
    return "running (pause expired " + CLIFormat::timestamp(*until) + ")";
}

std::vector<std::pair<std::string, int64_t>> DebugCommands::countsByKind(EventStore& store) {
    std::map<std::string, int64_t> tally;
    for (const Event& event : store.lastEvents(countedEvents)) ++tally[std::string(event.kind.rawValue())];
    std::vector<std::pair<std::string, int64_t>> counts;
    for (EventKind kind : EventKind::allCases()) {
        std::string raw(kind.rawValue());
        counts.emplace_back(raw, tally[raw]);
    }
    return counts;
}

std::vector<NoisyDirectory> DebugCommands::decodeNoisy(const std::optional<std::string>& text) {
    if (!text) return {};
    try {
        return nlohmann::json::parse(*text).get<std::vector<NoisyDirectory>>();
    } catch (...) {
        return {};
    }
}

void DebugCommands::status(const std::shared_ptr<Database>& database,
                           const std::filesystem::path& databaseURL) const {
    const Calendar calendar = Calendar::current();
    CollectorStateStore stateStore(database);
    EventStore eventStore(database, clock_, calendar);
    ChangeStore changeStore(database, calendar);
    AgentWorkStore agentWork(database, calendar);
    DayPlacesStore dayPlaces(database, clock_);
    DayStore days(database, clock_);

    const std::map<std::string, std::string> state = stateStore.all();

    show("database   " + databaseURL.string());
    show("size       " + CLIFormat::bytes(database->sizeBytes()));
    show("events     " + std::to_string(eventStore.count()));
    show("changes    " + std::to_string(changeStore.count()) + " row(s)");
    const int64_t intervals = agentWork.count();
    show("agent work " + std::to_string(intervals) + " interval(s), " +
                 std::to_string(agentWork.openWork().size()) + " open");
    show("places     " + std::to_string(dayPlaces.count()) + " day(s) rolled up");
    const std::string today = LocalDay::dayKey(clock_->now(), calendar);
    show("today      " + today + ", " + std::to_string(eventStore.activeMinutes(today)) + " active min");
    if (std::optional<DayRecord> record = days.day(today); record && record->model) {
        show("digest     " + std::string(record->status.rawValue()) + " via " + *record->model +
                     " (legacy, read-only)");
    }
    show("capture    " + pauseDescription(state));

    show("\ncollectors");
    bool anyStatus = false;
    for (CollectorKind kind : CollectorKind::allCases()) {
        auto stored = state.find(CollectorStateKeys::collectorStatus(kind.rawValue()));
        if (stored == state.end()) continue;
        anyStatus = true;
        std::optional<CollectorStatus> decoded = CollectorStatus::fromJSON(stored->second);
        show("  " + CLIFormat::padded(kind.rawValue(), 16) +
                     (decoded ? decoded->shortDescription() : stored->second));
    }
    if (!anyStatus) show(noCollectorLine);

    show("\ncounts by kind");
    for (const auto& [kind, count] : countsByKind(eventStore)) {
        show("  " + CLIFormat::padded(kind, 16) + std::to_string(count));
    }

    show("\ninbox");
    auto offset = state.find(CollectorStateKeys::claudeInboxOffset);
    show("  claude offset   " + (offset == state.end() ? std::string("0") : offset->second) + " byte(s)");
    // The inbox the hook writes is the live folder's, whichever database --db names.
    show("  claude file     " + AppPaths::live(entry_.environment()).claudeInboxURL().string());

    show("\nnoisy folders");
    auto noisyText = state.find(CollectorsStateKeys::fileNoisyDirectories);
    const std::vector<NoisyDirectory> noisy =
        decodeNoisy(noisyText == state.end() ? std::nullopt : std::optional<std::string>(noisyText->second));
    for (const NoisyDirectory& folder : noisy) {
        show("  " + CLIFormat::padded(folder.dir, 30) + "until " + CLIFormat::timestamp(folder.until) + "  (" +
                     folder.root + ")");
    }
    if (noisy.empty()) show("  none");

    show("\ncodex cursors");
    bool anyCursor = false;
    for (const auto& [key, value] : state) {
        if (!startsWith(key, codexFilePrefix)) continue;
        anyCursor = true;
        std::string shown = value;
        try {
            const auto cursor = nlohmann::json::parse(value).get<CodexSessionParser::State>();
            shown = "offset " + std::to_string(cursor.offset);
            if (cursor.cwd) shown += " · " + *cursor.cwd;
        } catch (...) {
            // An unreadable cursor is shown as stored.
        }
        const std::string name = CLIFormat::cut(std::string_view(key).substr(codexFilePrefix.size()), 46, 45);
        show("  " + CLIFormat::padded(name, 48) + shown);
    }
    if (!anyCursor) show("  none");

    bool headed = false;
    for (const auto& [key, value] : state) {
        if (startsWith(key, statusPrefix) || startsWith(key, codexFilePrefix) || startsWith(key, codexSeededPrefix) ||
            key == CollectorsStateKeys::fileNoisyDirectories) {
            continue;
        }
        if (!headed) show("\nstate");
        headed = true;
        show("  " + CLIFormat::padded(key, 28) + CLIFormat::cut(value, 60, 59));
    }
}

void DebugCommands::events(const std::shared_ptr<Database>& database, int64_t last) const {
    EventStore store(database, clock_, Calendar::current());
    const std::vector<Event> newest = store.lastEvents(last);
    if (newest.empty()) {
        show("No events yet.");
        return;
    }
    for (auto event = newest.rbegin(); event != newest.rend(); ++event) show(CLIFormat::line(*event));
    show("\n" + std::to_string(newest.size()) + " event(s), newest last.");
}

void DebugCommands::changes(const std::shared_ptr<Database>& database, int64_t last) const {
    ChangeStore store(database, Calendar::current());
    const std::vector<ChangeRow> rows = store.changes(0, std::numeric_limits<int64_t>::max());
    if (rows.empty()) {
        show("No changes yet.");
        return;
    }
    const size_t shown = std::min(rows.size(), static_cast<size_t>(std::max<int64_t>(last, 0)));
    for (size_t i = rows.size() - shown; i < rows.size(); ++i) show(changeLine(rows[i]));
    show("\n" + std::to_string(rows.size()) + " row(s), newest last.");
}

std::string DebugCommands::wifiLine(const DayLanes::Lane& lane, const Calendar& calendar) {
    const std::string range = lane.blocks.empty()
                                  ? "—"
                                  : ActiveTimeFormatting::clockRange(lane.blocks.front().start, lane.blocks.back().end,
                                                                     calendar);
    int64_t samples = 0;
    for (const DayLanes::Block& block : lane.blocks) samples += block.samples.value_or(0);
    std::string line = "  " + CLIFormat::padded(CLIFormat::cut(lane.header.label, 34, 33), 36);
    line += CLIFormat::padded(range, 16);
    line += CLIFormat::padded("observed " + ActiveTimeFormatting::duration(lane.header.here + lane.header.away), 12);
    line += CLIFormat::padded(CountFormatting::stretches(static_cast<int64_t>(lane.blocks.size())), 14);
    line += CountFormatting::samples(samples);
    return line;
}

void DebugCommands::wifi(const std::shared_ptr<Database>& database, const std::string& dayKey) const {
    const Calendar calendar = Calendar::current();
    const DayLanesLoader loader(database, calendar, PlaceRollup::Configuration::standard, RootAvailability::all());
    const DayLanesLoaded loaded = loader.load(dayKey, {}, clock_->now());
    const std::vector<DayLanes::Lane> lanes = loaded.lanes ? loaded.lanes->wifi : std::vector<DayLanes::Lane>{};
    if (lanes.empty()) {
        show("No Wi-Fi observations on " + dayKey + ".");
        return;
    }
    show(dayKey + "  " + std::to_string(lanes.size()) + " network(s), most observed first");
    for (const DayLanes::Lane& lane : lanes) show(wifiLine(lane, calendar));
}

void DebugCommands::tail(const std::filesystem::path& databaseURL, const std::optional<DatabaseKey>& key,
                         bool follow, int64_t last) const {
    int64_t cursor = -1;
    bool firstPoll = true;
    while (true) {
        {
            // A handle of this poll only: between polls the tool holds nothing of the database.
            std::shared_ptr<Database> database = CLIDatabase::openReadOnly(databaseURL, key);
            EventStore store(database, clock_, Calendar::current());
            const std::vector<Event> newest = store.lastEvents(firstPoll ? last : followPollEvents);
            bool printed = false;
            for (auto event = newest.rbegin(); event != newest.rend(); ++event) {
                const bool taken = event->id ? *event->id > cursor : cursor < 0;
                if (!taken) continue;
                show(CLIFormat::line(*event));
                cursor = event->id ? std::max(cursor, *event->id) : std::max<int64_t>(cursor, 0);
                printed = true;
                if (follow) entry_.out().flush();
            }
            if (!printed && firstPoll) show("No events yet.");
            if (follow) entry_.out().flush();
        }
        if (!follow) return;
        firstPoll = false;
        std::this_thread::sleep_for(tailPollInterval);
    }
}

int DebugCommands::dispatchStatus(CLIEntry& entry) {
    std::shared_ptr<Database> database = entry.openDatabase();
    DebugCommands(entry).status(database, entry.defaultDatabaseURL());
    return static_cast<int>(CLIStatus::success);
}

int DebugCommands::dispatchEvents(CLIEntry& entry) {
    std::shared_ptr<Database> database = entry.openDatabase();
    DebugCommands(entry).events(database, entry.last(defaultEventsLast));
    return static_cast<int>(CLIStatus::success);
}

int DebugCommands::dispatchChanges(CLIEntry& entry) {
    std::shared_ptr<Database> database = entry.openDatabase();
    DebugCommands(entry).changes(database, entry.last(defaultChangesLast));
    return static_cast<int>(CLIStatus::success);
}

int DebugCommands::dispatchTail(CLIEntry& entry) {
    const std::filesystem::path databaseURL = entry.defaultDatabaseURL();
    const std::optional<DatabaseKey> key = entry.inspectedKey(databaseURL);
    DebugCommands(entry).tail(databaseURL, key, entry.options().follow, entry.last(defaultEventsLast));
    return static_cast<int>(CLIStatus::success);
}

void DebugCommands::show(std::string_view line) const { entry_.print(CLIFormat::printable(line)); }

int DebugCommands::dispatchWiFi(CLIEntry& entry) {
    const std::string dayKey = entry.dayKey();
    std::shared_ptr<Database> database = entry.openDatabase();
    DebugCommands(entry).wifi(database, dayKey);
    return static_cast<int>(CLIStatus::success);
}

int DebugCommands::dispatchHookLine(CLIEntry& entry) {
    const CLIOptions& options = entry.options();
    if (options.arguments.empty() || options.arguments.front().empty()) entry.fail(CLIEntry::hookLineUsage);
    try {
        DebugCommands(entry).hookLine(options.arguments.front(), options.hookPath, options.cwd);
    } catch (...) {
        entry.fail(describe(std::current_exception()));
    }
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
