#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CLI/Commands/DeterministicRandom.hpp"
#include "Core/Agents/AgentWork.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Days/DayDigest.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class AgentWorkStore;
class ChangeStore;
class CLIDatabase;
class CLIEntry;
class DayPlacesStore;
class EventStore;
struct WeekNavigation;

// Why a folder is not filled with demonstration data.
class DemoDatabaseError : public MorrowlakeError {
public:
    enum class Kind { notThrowaway, notAFolder, notMarked };

    // The folder holds files and carries no throwaway marker.
    static DemoDatabaseError notThrowaway(const std::filesystem::path& container);
    static DemoDatabaseError notAFolder(const std::filesystem::path& container);
    // The marker could not be written.
    static DemoDatabaseError notMarked(const std::filesystem::path& container);

    Kind kind() const { return kind_; }

private:
    DemoDatabaseError(Kind kind, const std::string& sentence) : MorrowlakeError(sentence), kind_(kind) {}
    Kind kind_;
};

// `demo-db`: fills a throwaway data folder with weeks of plausible, seeded history. Every
// random choice comes from one DeterministicRandom in a fixed order, so the same seed, weeks,
// time zone and `now` give the same rows. No instances; the demonstration root is the one
// piece of process-wide state, set by prepareRoot and read by every generator after it.
class DemoDatabase {
public:
    DemoDatabase() = delete;

    static constexpr int64_t maxWeeks = 520;
    static constexpr int64_t defaultWeeks = 8;
    static constexpr uint64_t defaultSeed = 42;
    // The raw rows cover this many days, today included.
    static constexpr int rawDays = 14;

    struct Thread {
        std::string name;
        std::string blurb;
        std::vector<std::string> windows;
        std::vector<std::string> directories;  // relative to the demonstration root
        std::vector<std::string> prompts;
        double presence = 0;  // the chance of a weekday with this thread
    };

    // A window application of a working day.
    struct App {
        std::string name;
        std::string bundleID;
        std::optional<std::string> website;  // a bare host name
        std::optional<std::string> project;  // relative to the demonstration root
    };

    // An application of the day statistics and its share of the active time.
    struct DemoApp {
        std::string name;
        std::string bundleID;
        double share = 0;
    };

    // A presence session of every day; it starts with the reason "unlocked".
    struct Session {
        int hour = 0;
        int minute = 0;
        int64_t minutes = 0;
        std::string reason;  // the end reason
    };

    // What a run needs of the world, so that a run can be repeated exactly.
    struct Inputs {
        Instant now;
        Calendar calendar;
        // The stores' created and updated times.
        std::shared_ptr<const Clock> clock;
    };

    // What a run wrote; `summary` holds the lines it printed.
    struct Outcome {
        std::filesystem::path databaseURL;
        int64_t days = 0;
        int64_t changeRows = 0;
        int64_t agentIntervals = 0;
        int64_t placesDays = 0;
        std::vector<std::string> summary;
    };

    // Fixed names of the demonstration; each is used wherever the data names that thing.
    static constexpr const char* codeHost = "github.com";
    static constexpr const char* issueHost = "linear.app";
    static constexpr const char* notesHost = "notion.so";
    static constexpr const char* designHost = "figma.com";
    static constexpr const char* invoicingService = "Fakturoid";
    static constexpr const char* notesBundleID = "md.obsidian.Obsidian";
    static constexpr const char* passwordManagerApp = "1Password";
    static constexpr const char* passwordManagerBundleID = "1password";
    static constexpr const char* initialDemoRoot = "/home/demo/code";

    static const std::vector<Thread>& threads();
    static const std::vector<App>& apps();
    static const std::vector<DemoApp>& demoApps();
    static const std::vector<std::string>& fileStems();
    static const std::vector<std::string>& fileExtensions();
    static const std::vector<std::string>& backgroundDirectories();
    static const std::vector<std::string>& dayNotes();
    static const std::vector<std::string>& summaryOpeners();
    static const std::vector<std::string>& summaryClosers();
    static const std::vector<Session>& sessions();

    // The demonstration root's absolute path.
    static const std::string& demoRoot();

    // The command's row: usage and live-folder checks, then the run with the system clock and
    // calendar; its failure goes to `fail`.
    static int dispatch(CLIEntry& entry);

    // PATH with a leading tilde expanded, absolute.
    static std::filesystem::path container(const std::string& path, const Environment& environment);
    // The whole run: prints its summary on `out` and answers it. The folder must be absent,
    // empty or marked throwaway; it is marked before anything else is written, and the data
    // folder's instance lease is held to the end. Throws the first failure; what was written
    // before it stays.
    static Outcome run(const std::string& path, int64_t weeks, uint64_t seed, const Inputs& inputs,
                       const CLIDatabase& database, std::ostream& out);
    // "roots/code" in the container with every folder the generators name; sets demoRoot.
    static std::string prepareRoot(const std::filesystem::path& container);

    // Day records.
    static DayDigest makeDigest(std::string_view dayKey, DeterministicRandom& random, const Calendar& calendar);
    static std::string summary(const Thread& thread, std::string_view dayKey, int64_t intensity,
                               DeterministicRandom& random);
    static std::vector<std::string> evidence(const Thread& thread, DeterministicRandom& random);
    static int64_t activeMinutes(const DayDigest& digest, DeterministicRandom& random);
    static DayStats makeStats(std::string_view dayKey, const DayDigest& digest, int64_t activeMinutes,
                              DeterministicRandom& random, const Calendar& calendar);

    // Raw rows of the last `days` days, today first; each store's calendar decides the days.
    static void makeRawEvents(EventStore& events, int days, Instant now, DeterministicRandom& random);
    static void makeSessions(EventStore& events, int days, Instant now, DeterministicRandom& random);
    static void makeChanges(ChangeStore& store, int days, Instant now, DeterministicRandom& random);
    static std::vector<ChangeRow> backgroundRows(LocalDay::Range range, int64_t nowTs, DeterministicRandom& random);
    static void makeAgentWork(AgentWorkStore& store, int days, Instant now, DeterministicRandom& random);

    // Synthetic older days: rows made in memory only to build their places.
    static std::vector<Event> syntheticEvents(std::string_view dayKey, DeterministicRandom& random,
                                              const Calendar& calendar);
    static std::vector<ChangeRow> syntheticChanges(std::string_view dayKey, DeterministicRandom& random,
                                                   const Calendar& calendar);
    static std::vector<AgentWork> syntheticAgentWork(std::string_view dayKey, DeterministicRandom& random,
                                                     const Calendar& calendar);

    // The places pass over the covered days up to today; answers the number of days stored.
    static int64_t makePlaces(const std::vector<WeekNavigation>& weeks, EventStore& events, ChangeStore& changes,
                              AgentWorkStore& agents, DayPlacesStore& places, Instant now,
                              DeterministicRandom& random, const Calendar& calendar);

    // The application program to start against the folder: beside the tool, else in the
    // build tree beside the tool's folder.
    static std::filesystem::path appExecutable();
    // The line that starts `app` on `folder`. A folder in a temporary location carries the
    // switch that lets the application keep roots there: without it the application's first
    // sweep drops the demonstration's agent work and change rows as temporary artifacts.
    static std::string runCommand(const std::filesystem::path& folder, const std::filesystem::path& app,
                                  const Environment& environment);

private:
    static void vetTarget(const std::filesystem::path& container);
    static void removeDatabase(const AppPaths& paths);
};

}  // namespace morrowlake
