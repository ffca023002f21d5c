#include "CLI/Commands/DemoDatabase.hpp"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "CLI/Commands/ShipCommands.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/WeekNavigation.hpp"
#include "Core/CaptureRules/HiddenReason.hpp"
#include "Core/CaptureRules/PathFilter.hpp"
#include "Core/CaptureRules/ThrowawayMarker.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Events/EventSource.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/SessionMarker.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/InstanceLease.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Settings/SettingsStore.hpp"

namespace morrowlake {

namespace fs = std::filesystem;

namespace {

std::string& currentDemoRoot() {
    static std::string root = DemoDatabase::initialDemoRoot;
    return root;
}

// The blurbs are ASCII; a byte-wise fold is their lower case.
std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

int64_t draw(DeterministicRandom& random, uint64_t n) { return static_cast<int64_t>(random.below(n)); }

// The window of one slot: payload, source and key.
struct DemoWindow {
    std::string bundleID;
    std::string title;
    WindowPayload payload;
};

DemoWindow passwordManagerWindow() {
    return {DemoDatabase::passwordManagerBundleID, "",
            WindowPayload(DemoDatabase::passwordManagerApp, "", std::nullopt, std::nullopt, HiddenReason::app)};
}

DemoWindow appWindow(const DemoDatabase::App& app, const std::string& title, std::string_view addressPath) {
    std::optional<std::string> document;
    if (app.project) document = DemoDatabase::demoRoot() + "/" + *app.project + "/" + Trim::clamp(title, 18) + ".md";
    std::optional<std::string> url;
    if (app.website) url = "https://" + *app.website + std::string(addressPath);
    return {app.bundleID, title, WindowPayload(app.name, title, document, url, std::nullopt)};
}

// The days of the raw rows: d = 0 (today) backwards, each with its key and range.
template <class Body>
void forEachRecentDay(int days, Instant now, const Calendar& calendar, Body&& body) {
    const std::string today = LocalDay::dayKey(now, calendar);
    for (int d = 0; d < days; ++d) {
        std::optional<std::string> dayKey = LocalDay::dayKey(-d, today, calendar);
        if (!dayKey) continue;
        std::optional<LocalDay::Range> range = LocalDay::range(*dayKey, calendar);
        if (!range) continue;
        body(d, *dayKey, *range);
    }
}

std::string workdir(const DemoDatabase::Thread& thread) {
    return DemoDatabase::demoRoot() + "/" + (thread.directories.empty() ? std::string("work") : thread.directories.front());
}

ChangeRow changeRow(int64_t bucketTs, std::string path, int64_t here, int64_t away, int64_t agent) {
    ChangeRow row;
    row.bucketTs = bucketTs;
    row.root = DemoDatabase::demoRoot();
    row.path = std::move(path);
    row.here = here;
    row.away = away;
    row.agent = agent;
    return row;
}

}  // namespace

// MARK: - Errors

DemoDatabaseError DemoDatabaseError::notThrowaway(const fs::path& container) {
    return DemoDatabaseError(Kind::notThrowaway,
                             "refusing to fill " + container.string() +
                                 " — it holds files and is not marked throwaway (no " + ThrowawayMarker::fileName +
                                 " inside). Point demo-db at a new or empty folder, or at one it made before.");
}

DemoDatabaseError DemoDatabaseError::notAFolder(const fs::path& container) {
    return DemoDatabaseError(Kind::notAFolder, "refusing to fill " + container.string() + " — it is not a folder.");
}

DemoDatabaseError DemoDatabaseError::notMarked(const fs::path& container) {
    return DemoDatabaseError(Kind::notMarked, "Could not mark " + container.string() + " as throwaway (" +
                                                  ThrowawayMarker::fileName + "); nothing was generated.");
}

// MARK: - Tables

const std::vector<DemoDatabase::Thread>& DemoDatabase::threads() {
    static const std::string service = invoicingService;
    static const std::vector<Thread> table{
        {"Vltava CRM migration",
         "Moving the CRM off the legacy MySQL box",
         {"Vltava CRM — contacts table", "vltava-crm/migrations — Visual Studio Code", "Migration runbook — Notion"},
         {"vltava-crm/migrations", "vltava-crm/scripts"},
         {"port the contacts importer to the new schema", "why does the migration stall on batch 40"},
         0.8},
        {"Morrowlake app",
         "The tray app itself",
         {"Morrowlake — Week", "SPEC.MD — Morrowlake", "morrowlake — main · Terminal"},
         {"morrowlake/App", "morrowlake/Packages"},
         {"build the week heatmap view", "make the tray panel 320 px wide"},
         0.7},
        {"Postgres upgrade",
         "Moving production from 14 to 17",
         {"postgres upgrade plan — Linear", "psql — production", "pg_upgrade docs"},
         {"infra/postgres", "infra/terraform"},
         {"what breaks between pg14 and pg17", "write the rollback steps"},
         0.4},
        {"Q4 board deck",
         "Slides and the numbers behind them",
         {"Q4 board deck — LibreOffice Impress", "Revenue model — LibreOffice Calc", "Board pack Q4 — Thunderbird"},
         {"Documents/board", "Documents/finance"},
         {"tighten the growth narrative to three slides"},
         0.3},
        {"Hiring backend engineer",
         "Screening and scheduling",
         {"Backend engineer — Greenhouse", "Interview loop — Calendar", "Take-home review"},
         {"Documents/hiring"},
         {"draft a take-home about idempotent writes"},
         0.35},
        {"Invoice automation",
         service + " API glue",
         {service + " API — Mozilla Firefox", "invoices.py — Visual Studio Code", "September invoices"},
         {"automation/invoices"},
         {"parse the " + service + " webhook payload", "retry failed invoice sends"},
         0.3},
        {"Design system refresh",
         "Tokens, type scale, dark mode",
         {"Design system — Figma", "tokens.json — Visual Studio Code", "Type scale — Figma"},
         {"design-system/tokens"},
         {"convert the ramp to semantic colours"},
         0.3},
        {"Customer onboarding audit",
         "Where new accounts stall",
         {"Onboarding funnel — Metabase", "Audit notes — Notion", "Support inbox"},
         {"Documents/audit"},
         {"summarise the drop-off between step 2 and 3"},
         0.25},
        {"Tax filing 2026",
         "Paperwork, once a quarter",
         {"Daňový portál — Mozilla Firefox", "Receipts 2026 — Files", "Accountant — Thunderbird"},
         {"Documents/tax"},
         {},
         0.15},
        {"Reading distributed systems",
         "Papers and notes in the evening",
         {"Designing Data-Intensive Applications", "Raft paper — Document Viewer", "Reading notes — Obsidian"},
         {"Documents/notes"},
         {},
         0.2},
    };
    return table;
}

const std::vector<DemoDatabase::App>& DemoDatabase::apps() {
    static const std::vector<App> table{
        {"Firefox", "firefox", codeHost, std::nullopt},
        {"Visual Studio Code", "code", std::nullopt, "vltava-crm/migrations"},
        {"Firefox", "firefox", issueHost, std::nullopt},
        {"Terminal", "org.gnome.Terminal", std::nullopt, std::nullopt},
        {"Firefox", "firefox", notesHost, std::nullopt},
        {"Visual Studio Code", "code", std::nullopt, "morrowlake/App"},
        {"Firefox", "firefox", designHost, std::nullopt},
        {"Thunderbird", "thunderbird", std::nullopt, std::nullopt},
    };
    return table;
}

const std::vector<DemoDatabase::DemoApp>& DemoDatabase::demoApps() {
    static const std::vector<DemoApp> table{
        {"Visual Studio Code", "code", 0.34},
        {"Firefox", "firefox", 0.22},
        {"Terminal", "org.gnome.Terminal", 0.14},
        {"Files", "org.gnome.Nautilus", 0.10},
        {"Obsidian", notesBundleID, 0.08},
        {"Thunderbird", "thunderbird", 0.06},
        {"LibreOffice Writer", "libreoffice-writer", 0.04},
        {"Calendar", "org.gnome.Calendar", 0.02},
    };
    return table;
}

const std::vector<std::string>& DemoDatabase::fileStems() {
    static const std::vector<std::string> table{"Runtime", "Store", "View", "Model", "Client", "Report", "Schema",
                                                "Invoice"};
    return table;
}

const std::vector<std::string>& DemoDatabase::fileExtensions() {
    static const std::vector<std::string> table{"cpp", "ts", "py", "md", "sql", "ods"};
    return table;
}

const std::vector<std::string>& DemoDatabase::backgroundDirectories() {
    static const std::vector<std::string> table{"Documents/archive", "Documents/receipts", "notes/sync"};
    return table;
}

const std::vector<std::string>& DemoDatabase::dayNotes() {
    static const std::vector<std::string> table{
        "A long stretch on the migration, broken by the board deck.",
        "Mostly one thread; the afternoon went to interviews.",
        "Scattered — five threads, none of them deeply.",
        "Quiet morning, then a solid block on Morrowlake.",
        "Admin day: invoices, tax and mail.",
    };
    return table;
}

const std::vector<std::string>& DemoDatabase::summaryOpeners() {
    static const std::vector<std::string> table{"Kept going on", "Picked up", "Spent the morning on", "Came back to",
                                                "Wrapped up"};
    return table;
}

const std::vector<std::string>& DemoDatabase::summaryClosers() {
    static const std::vector<std::string> table{"Nothing blocking.", "Left a note for tomorrow.",
                                                "Two open questions remain.", "Handed the rest to review.", ""};
    return table;
}

const std::vector<DemoDatabase::Session>& DemoDatabase::sessions() {
    static const std::vector<Session> table{
        {9, 5, 205, "idle"},
        {13, 25, 260, "screen_locked"},
        {20, 10, 85, "will_sleep"},
    };
    return table;
}

const std::string& DemoDatabase::demoRoot() { return currentDemoRoot(); }

// MARK: - Day records

DayDigest DemoDatabase::makeDigest(std::string_view dayKey, DeterministicRandom& random, const Calendar& calendar) {
    bool weekend = false;
    if (std::optional<Instant> date = LocalDay::date(dayKey, calendar)) {
        const int weekday = calendar.components(*date).weekday;
        weekend = weekday == 1 || weekday == 7;
    }
    DayDigest digest;
    for (const Thread& thread : threads()) {
        const double chance = thread.presence * (weekend ? 0.25 : 1.0);
        if (!(random.unit() < chance)) continue;
        ThreadEntry entry;
        entry.name = thread.name;
        entry.intensity = draw(random, 4);
        entry.summary = summary(thread, dayKey, entry.intensity, random);
        entry.evidence = evidence(thread, random);
        digest.threads.push_back(std::move(entry));
    }
    if (digest.threads.empty()) {
        const Thread& first = threads().front();
        ThreadEntry entry;
        entry.name = first.name;
        entry.summary = "A short look at " + lowercased(first.blurb) + ".";
        entry.evidence = {first.prompts.front()};
        digest.threads.push_back(std::move(entry));
    }
    digest.dayNote = random.pick(dayNotes());
    if (digest.threads.size() > 12) digest.threads.resize(12);
    return digest;
}

std::string DemoDatabase::summary(const Thread& thread, std::string_view, int64_t intensity,
                                  DeterministicRandom& random) {
    const std::string& opener = random.pick(summaryOpeners());
    const std::string& closer = random.pick(summaryClosers());
    return trimmed(opener + " " + lowercased(thread.blurb) + " — " +
                   (intensity < 2 ? "a short block" : "most of the day") + ". " + closer);
}

std::vector<std::string> DemoDatabase::evidence(const Thread& thread, DeterministicRandom& random) {
    std::vector<std::string> pool = thread.windows;
    for (const std::string& directory : thread.directories) pool.push_back("~/" + directory);
    for (const std::string& prompt : thread.prompts) pool.push_back("prompt: " + prompt);
    const size_t k = static_cast<size_t>(2 + random.below(3));
    const size_t count = std::min(k, pool.size());
    std::vector<std::string> result;
    for (size_t i = 0; i < count; ++i) {
        const size_t index = static_cast<size_t>(random.below(pool.size()));
        result.push_back(Trim::evidence(pool[index]));
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return result;
}

int64_t DemoDatabase::activeMinutes(const DayDigest& digest, DeterministicRandom& random) {
    int64_t minutes = 0;
    for (const ThreadEntry& entry : digest.threads) minutes += 35 * (entry.intensity + 1);
    minutes += draw(random, 61) - 20;
    return std::min<int64_t>(minutes, 660);
}

DayStats DemoDatabase::makeStats(std::string_view dayKey, const DayDigest& digest, int64_t activeMinutes,
                                 DeterministicRandom& random, const Calendar& calendar) {
    const int64_t h0 = 8 + draw(random, 3);

    std::vector<int64_t> byHour(24, 0);
    int64_t remaining = activeMinutes;
    int64_t hour = h0;
    while (remaining > 0 && hour <= 22) {
        const int64_t amount = hour == 12 ? draw(random, 21) : 25 + draw(random, 36);
        const int64_t taken = std::min(amount, remaining);
        byHour[static_cast<size_t>(hour)] = taken;
        remaining -= taken;
        ++hour;
    }
    const int64_t h1 = hour;
    int64_t total = 0;
    for (int64_t minutes : byHour) total += minutes;

    std::vector<DayStats::AppStat> topApps;
    int64_t left = total;
    const auto& table = demoApps();
    for (size_t row = 0; row < table.size() && left > 0; ++row) {
        int64_t m = left;
        if (row < table.size() - 1) {
            const int64_t d = draw(random, 25);
            m = std::max<int64_t>(static_cast<int64_t>(table[row].share * static_cast<double>(total)) + d - 12, 1);
        }
        const int64_t minutes = std::min(m, left);
        topApps.emplace_back(table[row].name, table[row].bundleID, minutes);
        left -= minutes;
    }

    std::vector<DayStats::DirectoryStat> topDirectories;
    int64_t fileChanges = 0;
    const size_t considered = std::min<size_t>(5, digest.threads.size());
    for (size_t i = 0; i < considered; ++i) {
        const ThreadEntry& entry = digest.threads[i];
        auto thread = std::find_if(threads().begin(), threads().end(),
                                   [&](const Thread& candidate) { return candidate.name == entry.name; });
        if (thread == threads().end() || thread->directories.empty()) continue;
        const int64_t changes = (entry.intensity + 1) * (20 + draw(random, 51));
        topDirectories.emplace_back(thread->directories.front(), changes);
        fileChanges += changes;
    }

    int64_t claude = 0;
    for (const ThreadEntry& entry : digest.threads) claude += entry.intensity * (1 + draw(random, 5));
    const int64_t codex = draw(random, 5);
    std::map<std::string, int64_t> promptCounts{{EventSource::claude, claude}, {EventSource::codex, codex}};

    std::optional<int64_t> newest, firstActive, lastActive;
    if (std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar)) {
        newest = range->start + 72'000;
        firstActive = range->start + h0 * 3'600;
        lastActive = range->start + std::min<int64_t>(h1, 23) * 3'600;
    }

    const int64_t sessionCount = 2 + draw(random, 3);
    const int64_t longest = std::max<int64_t>(30, total / (2 + draw(random, 2)));
    const int64_t windowEvents = (4 + draw(random, 11)) * static_cast<int64_t>(digest.threads.size()) + 20;
    const int64_t hidden = draw(random, 19);
    const int64_t noisy = draw(random, 3);

    return DayStats(2, newest, std::nullopt, total, std::move(byHour), firstActive, lastActive, sessionCount, longest,
                    windowEvents, 3 * total, hidden, std::move(topApps), std::move(promptCounts), fileChanges,
                    std::move(topDirectories), noisy);
}

// MARK: - Recent raw rows

void DemoDatabase::makeRawEvents(EventStore& events, int days, Instant now, DeterministicRandom& random) {
    const int64_t nowTs = unixSeconds(now);
    forEachRecentDay(days, now, events.calendar(), [&](int d, const std::string&, LocalDay::Range range) {
        const int64_t base = range.start + 32'400;
        const int64_t limit = std::min(range.end, nowTs);
        for (int64_t j = 0; j < 44; ++j) {
            const Thread& thread = random.pick(threads());
            const int64_t ts = base + 900 * j + draw(random, 121);
            if (ts >= limit) break;
            const std::string& title = random.pick(thread.windows);
            const App& app = apps()[static_cast<size_t>((j / 3) % 8)];
            const DemoWindow window = j % 9 == 4 ? passwordManagerWindow() : appWindow(app, title, "/demo");
            const std::string payload = Trim::payloadJSON(window.payload);
            const int64_t samples = 2 + draw(random, 24);

            Event event;
            event.ts = ts;
            event.kind = EventKind::window;
            event.source = window.bundleID;
            event.key = WindowKey::make(window.bundleID, window.title);
            event.payload = payload;
            event.lastTs = ts + 760;
            event.samples = samples;
            events.insert(event);

            if (!thread.prompts.empty() && j % 7 == 0) {
                const char* source = j % 14 == 0 ? EventSource::codex : EventSource::claude;
                const std::string session = "demo-" + std::to_string(d) + "-" + std::to_string(j);
                events.recordPrompt(source, workdir(thread), session, instantFromUnixSeconds(static_cast<double>(ts)));
            }
        }
    });
}

void DemoDatabase::makeSessions(EventStore& events, int days, Instant now, DeterministicRandom& random) {
    const int64_t nowTs = unixSeconds(now);
    forEachRecentDay(days, now, events.calendar(), [&](int, const std::string&, LocalDay::Range range) {
        const int64_t dayLimit = range.end - 60;
        for (const Session& session : sessions()) {
            const int64_t start =
                range.start + session.hour * 3'600 + session.minute * 60 + 60 * draw(random, 41) - 1'200;
            const int64_t length = session.minutes + draw(random, 51) - 25;
            const int64_t stop = std::min({dayLimit, nowTs, start + 60 * length});
            if (start >= stop) continue;
            events.recordSession(SessionMarker::activeStart, "unlocked", instantFromUnixSeconds(static_cast<double>(start)));
            events.recordSession(SessionMarker::activeEnd, session.reason, instantFromUnixSeconds(static_cast<double>(stop)));
        }
    });
}

void DemoDatabase::makeChanges(ChangeStore& store, int days, Instant now, DeterministicRandom& random) {
    const int64_t nowTs = unixSeconds(now);
    std::vector<ChangeRow> rows;
    forEachRecentDay(days, now, store.calendar(), [&](int, const std::string&, LocalDay::Range range) {
        for (const Thread& thread : threads()) {
            if (thread.directories.empty()) continue;
            if (!(random.unit() < thread.presence)) continue;
            const std::string& folder = random.pick(thread.directories);
            const int64_t bursts = 2 + draw(random, 9) + 1;
            for (int64_t burst = 0; burst < bursts; ++burst) {
                const int64_t c = draw(random, 6);
                const int64_t slot = c != 0 ? 36 + draw(random, 41) : 4 + draw(random, 13);
                const int64_t bucketTs = range.start + 900 * slot;
                if (bucketTs >= nowTs) continue;
                const int64_t files = draw(random, 18) + 1;
                const int64_t agent = c != 0 ? (random.below(3) == 0 ? 1 : 0) : 1;
                for (int64_t file = 0; file < files; ++file) {
                    const std::string& stem = random.pick(fileStems());
                    const std::string& extension = random.pick(fileExtensions());
                    const int64_t number = 1 + draw(random, 40);
                    rows.push_back(changeRow(bucketTs, folder + "/" + stem + std::to_string(number) + "." + extension,
                                             c != 0 ? 1 : 0, c != 0 ? 0 : 1, agent));
                }
            }
        }
        std::vector<ChangeRow> background = backgroundRows(range, nowTs, random);
        rows.insert(rows.end(), std::make_move_iterator(background.begin()), std::make_move_iterator(background.end()));
    });
    store.record(rows);
}

std::vector<ChangeRow> DemoDatabase::backgroundRows(LocalDay::Range range, int64_t nowTs, DeterministicRandom& random) {
    std::vector<ChangeRow> rows;
    for (const std::string& folder : backgroundDirectories()) {
        const int64_t bursts = 1 + draw(random, 4) + 1;
        for (int64_t burst = 0; burst < bursts; ++burst) {
            const int64_t bucketTs = range.start + 7'200 + 900 * draw(random, 21);
            if (bucketTs >= nowTs) continue;
            const int64_t files = 5 + draw(random, 25) + 1;
            for (int64_t file = 0; file < files; ++file) {
                const std::string& stem = random.pick(fileStems());
                const int64_t number = 1 + draw(random, 900);
                rows.push_back(changeRow(bucketTs, folder + "/" + stem + std::to_string(number) + ".md", 0, 1, 0));
            }
        }
    }
    return rows;
}

void DemoDatabase::makeAgentWork(AgentWorkStore& store, int days, Instant now, DeterministicRandom& random) {
    const int64_t nowTs = unixSeconds(now);
    forEachRecentDay(days, now, store.calendar(), [&](int d, const std::string&, LocalDay::Range range) {
        const int64_t intervals = draw(random, 5) + 2;
        for (int64_t i = 0; i < intervals; ++i) {
            const Thread& thread = random.pick(threads());
            if (thread.directories.empty()) continue;
            int64_t offset = i % 2 == 1 ? 32'400 + 3'600 * draw(random, 10) : 3'600 + 3'600 * draw(random, 4);
            offset += 60 * draw(random, 51);
            const int64_t start = range.start + offset;
            const int64_t length = 600 + draw(random, 3601);
            const int64_t end = std::min({range.end - 1, nowTs, start + length});
            if (start >= end) continue;
            const std::string tool = random.below(3) != 0 ? EventSource::claude : EventSource::codex;
            const std::string session = "demo-" + std::to_string(d) + "-" + std::to_string(1 + draw(random, 40));
            const int64_t prompts = 1 + draw(random, 9);
            store.record(AgentWork(std::nullopt, tool, workdir(thread), session, start, end, end, prompts));
        }
    });
}

// MARK: - Synthetic older days

std::vector<Event> DemoDatabase::syntheticEvents(std::string_view dayKey, DeterministicRandom& random,
                                                 const Calendar& calendar) {
    std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    if (!range) return {};
    auto sessionEvent = [](int64_t ts, SessionMarker marker) {
        Event event;
        event.ts = ts;
        event.kind = EventKind::session;
        event.source = EventSource::session;
        event.key = std::string(marker.rawValue());
        return event;
    };

    std::vector<Event> events;
    int64_t t = range->start + 32'400;
    events.push_back(sessionEvent(t, SessionMarker::activeStart));
    const int64_t count = draw(random, 17) + 14;
    for (int64_t n = 0; n < count; ++n) {
        const Thread& thread = random.pick(threads());
        const std::string& title = random.pick(thread.windows);
        const int64_t length = 60 * (4 + draw(random, 27));
        const int64_t h = draw(random, 9);
        const App& app = random.pick(apps());
        const DemoWindow window = h == 0 ? passwordManagerWindow() : appWindow(app, title, "/x");

        Event event;
        event.ts = t;
        event.kind = EventKind::window;
        event.source = window.bundleID;
        event.key = WindowKey::make(window.bundleID, window.title);
        try {
            event.payload = Trim::payloadJSON(window.payload);
        } catch (...) {
            // This window is only weighed for its places; it goes without a payload.
            Log::app().failure("A demonstration window payload did not encode", std::current_exception(),
                               LogLevel::info);
        }
        event.lastTs = t + length;
        event.samples = std::max<int64_t>(1, length / 20);
        events.push_back(std::move(event));
        t += length;
        if (t > range->start + 68'400) break;
    }
    events.push_back(sessionEvent(t, SessionMarker::activeEnd));
    return events;
}

std::vector<ChangeRow> DemoDatabase::syntheticChanges(std::string_view dayKey, DeterministicRandom& random,
                                                      const Calendar& calendar) {
    std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    if (!range) return {};
    std::vector<ChangeRow> rows;
    for (const Thread& thread : threads()) {
        if (thread.directories.empty()) continue;
        if (!(random.unit() < thread.presence)) continue;
        const std::string& folder = random.pick(thread.directories);
        const int64_t bursts = 1 + draw(random, 6) + 1;
        for (int64_t burst = 0; burst < bursts; ++burst) {
            const int64_t v = draw(random, 7);
            const int64_t slot = v != 0 ? 36 + draw(random, 41) : draw(random, 21);
            const int64_t files = draw(random, 14) + 1;
            const int64_t bucketTs = range->start + 900 * slot;
            for (int64_t file = 0; file < files; ++file) {
                const std::string& stem = random.pick(fileStems());
                const int64_t number = 1 + draw(random, 30);
                rows.push_back(changeRow(bucketTs, folder + "/" + stem + std::to_string(number) + ".cpp",
                                         v != 0 ? 1 : 0, v != 0 ? 0 : 1, v != 0 ? 0 : 1));
            }
        }
    }
    return rows;
}

std::vector<AgentWork> DemoDatabase::syntheticAgentWork(std::string_view dayKey, DeterministicRandom& random,
                                                        const Calendar& calendar) {
    std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    if (!range) return {};
    std::vector<AgentWork> work;
    const int64_t count = draw(random, 5);
    for (int64_t i = 0; i < count; ++i) {
        const Thread& thread = random.pick(threads());
        if (thread.directories.empty()) continue;
        const int64_t start = range->start + 3'600 * (1 + draw(random, 20));
        const std::string tool = random.below(3) != 0 ? EventSource::claude : EventSource::codex;
        const int64_t length = 300 + draw(random, 2401);
        const int64_t end = std::min(range->end - 1, start + length);
        const int64_t prompts = 1 + draw(random, 7);
        work.emplace_back(std::nullopt, tool, workdir(thread), "demo-old-" + std::to_string(i), start, end, end,
                          prompts);
    }
    return work;
}

// MARK: - Places

int64_t DemoDatabase::makePlaces(const std::vector<WeekNavigation>& weeks, EventStore& events, ChangeStore& changes,
                                 AgentWorkStore& agents, DayPlacesStore& places, Instant now,
                                 DeterministicRandom& random, const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    const std::string oldestRaw = LocalDay::dayKey(-(rawDays - 1), today, calendar).value_or(today);
    std::optional<DayPlaces> previous;
    int64_t stored = 0;
    for (const WeekNavigation& week : weeks) {
        for (const std::string& dayKey : week.dayKeys) {
            if (dayKey > today) continue;
            std::vector<Event> dayEvents;
            std::vector<ChangeRow> dayChanges;
            std::vector<AgentWork> dayWork;
            if (dayKey >= oldestRaw) {
                dayEvents = events.events(dayKey);
                dayChanges = changes.changes(dayKey);
                dayWork = agents.work(dayKey);
            } else {
                dayEvents = syntheticEvents(dayKey, random, calendar);
                dayChanges = syntheticChanges(dayKey, random, calendar);
                dayWork = syntheticAgentWork(dayKey, random, calendar);
            }
            DayPlacesBuilder::Build build = DayPlacesBuilder::buildWithTrees(
                dayKey, dayEvents, dayChanges, dayWork, now, PlaceRollup::Configuration::standard, previous, 20,
                calendar, RootAvailability::all(), std::nullopt);
            if (build.places.isEmpty()) continue;
            places.store(build.places, dayKey);
            previous = std::move(build.places);
            ++stored;
        }
    }
    return stored;
}

// MARK: - The run

fs::path DemoDatabase::container(const std::string& path, const Environment& environment) {
    fs::path location(PathText::expandingTilde(path, AppPaths::homeDirectory(environment).string()));
    if (location.is_relative()) {
        std::error_code error;
        fs::path absolute = fs::absolute(location, error);
        if (!error) location = absolute;
    }
    return location.lexically_normal();
}

void DemoDatabase::vetTarget(const fs::path& container) {
    std::error_code error;
    const fs::file_status status = fs::status(container, error);
    if (status.type() == fs::file_type::not_found) return;
    if (error) throw FileError::fromErrno(container, error.value(), "inspect");
    if (!fs::is_directory(status)) throw DemoDatabaseError::notAFolder(container);
    if (ThrowawayMarker::isMarked(container)) return;
    const bool empty = fs::is_empty(container, error);
    if (error) throw FileError::fromErrno(container, error.value(), "read");
    if (!empty) throw DemoDatabaseError::notThrowaway(container);
}

void DemoDatabase::removeDatabase(const AppPaths& paths) {
    // The log and shared memory go too: a stale log would be replayed onto the new file.
    const fs::path database = paths.databaseURL();
    for (const fs::path& file : {database, fs::path(database.string() + "-wal"), fs::path(database.string() + "-shm")}) {
        std::error_code error;
        fs::remove(file, error);
        if (error) throw FileError::fromErrno(file, error.value(), "delete");
    }
}

std::string DemoDatabase::prepareRoot(const fs::path& container) {
    const fs::path root = container / "roots" / "code";
    std::set<std::string> folders;
    for (const Thread& thread : threads()) folders.insert(thread.directories.begin(), thread.directories.end());
    folders.insert(backgroundDirectories().begin(), backgroundDirectories().end());
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::create_directories(root / folder, error);
        if (error) throw FileError::fromErrno(root / folder, error.value(), "create");
    }
    // Inside the data folder, so owner-only like the rest of it.
    std::error_code error;
    fs::permissions(container / "roots", fs::perms::owner_all, error);
    if (error) throw FileError::fromErrno(container / "roots", error.value(), "protect");
    currentDemoRoot() = root.string();
    return root.string();
}

fs::path DemoDatabase::appExecutable() {
    std::error_code error;
    const fs::path tool = fs::read_symlink("/proc/self/exe", error);
    if (error) return fs::path("App") / "morrowlake";
    const fs::path folder = tool.parent_path();
    const fs::path beside = folder / "morrowlake";
    if (fs::is_regular_file(beside, error)) return beside;
    return (folder.parent_path() / "App" / "morrowlake").lexically_normal();
}

std::string DemoDatabase::runCommand(const fs::path& folder, const fs::path& app, const Environment& environment) {
    std::string line = "MORROWLAKE_HOME=" + folder.string() + " ";
    if (PathFilter::isTemporaryLocation(folder.string(), AppPaths::homeDirectory(environment).string(), environment))
        line += "MORROWLAKE_ALLOW_TEMP_ROOTS=1 ";
    return line + app.string();
}

DemoDatabase::Outcome DemoDatabase::run(const std::string& path, int64_t weeks, uint64_t seed, const Inputs& inputs,
                                        const CLIDatabase& database, std::ostream& out) {
    const Environment& environment = database.environment();
    const Calendar& calendar = inputs.calendar;
    const fs::path folder = container(path, environment);
    const AppPaths paths(folder);

    // Only a folder that is absent, empty or already throwaway; and it is marked before the
    // inbox (or anything else) makes it non-empty.
    vetTarget(folder);
    paths.createContainerIfNeeded();
    const std::string home = AppPaths::homeDirectory(environment).string();
    const bool marked = ThrowawayMarker::markContainer(folder, [&](const std::string& candidate) {
        return PathFilter::isTemporaryLocation(candidate, home, environment);
    });
    if (!marked) throw DemoDatabaseError::notMarked(folder);
    // No application may run on the folder while it is rewritten, nor start on a half-written one.
    InstanceLease lease(folder);
    paths.createInboxIfNeeded();

    removeDatabase(paths);
    const std::string root = prepareRoot(folder);
    SettingsStore(paths).update([&](Settings& settings) {
        settings.roots = {root};
        settings.onboardingCompleted = true;
    });
    std::shared_ptr<Database> db = database.openForWriting(paths.databaseURL(), "demo-db");

    DeterministicRandom random(seed);
    const Instant now = inputs.now;
    const std::string today = LocalDay::dayKey(now, calendar);
    const std::vector<WeekNavigation> covered =
        WeekNavigation::thisWeek(now, calendar).trailingWeeks(static_cast<int>(std::clamp<int64_t>(weeks, 1, maxWeeks)),
                                                              calendar);

    DayStore dayStore(db, inputs.clock);
    DayPlacesStore placesStore(db, inputs.clock);
    EventStore eventStore(db, inputs.clock, calendar);
    ChangeStore changeStore(db, calendar);
    AgentWorkStore agentStore(db, calendar);

    Outcome outcome;
    outcome.databaseURL = paths.databaseURL();
    for (const WeekNavigation& week : covered) {
        for (const std::string& dayKey : week.dayKeys) {
            if (dayKey > today) continue;
            const DayDigest digest = makeDigest(dayKey, random, calendar);
            DayStats stats;
            if (dayKey < today) {
                const int64_t minutes = activeMinutes(digest, random);
                dayStore.setActiveMinutes(minutes, dayKey);
                stats = makeStats(dayKey, digest, minutes, random, calendar);
            } else {
                stats = makeStats(dayKey, digest, 0, random, calendar);
            }
            dayStore.setStats(stats, dayKey);
            ++outcome.days;
        }
    }

    makeRawEvents(eventStore, rawDays, now, random);
    makeSessions(eventStore, rawDays, now, random);
    makeChanges(changeStore, rawDays, now, random);
    makeAgentWork(agentStore, rawDays, now, random);
    makePlaces(covered, eventStore, changeStore, agentStore, placesStore, now, random, calendar);
    // These Codex rows follow today's import rules and have no session files behind them: an
    // application started on the folder must not re-ingest (and so delete) them.
    CollectorStateStore(db).set(std::to_string(unixSeconds(now)), CollectorStateKeys::codexReingest);

    outcome.changeRows = changeStore.count();
    outcome.agentIntervals = agentStore.count();
    outcome.placesDays = placesStore.count();
    outcome.summary = {
        "Wrote " + outcome.databaseURL.string(),
        "  " + std::to_string(outcome.days) + " days · " + std::to_string(covered.size()) + " weeks · seed " +
            std::to_string(seed),
        "  " + std::to_string(outcome.changeRows) + " change row(s) · " + std::to_string(outcome.agentIntervals) +
            " agent interval(s) · " + std::to_string(outcome.placesDays) + " stored day(s) of places",
        "Run the app against it:",
        "  " + runCommand(folder, appExecutable(), environment),
    };
    for (const std::string& line : outcome.summary) out << line << '\n';
    out.flush();
    return outcome;
}

int DemoDatabase::dispatch(CLIEntry& entry) {
    const CLIOptions& options = entry.options();
    if (options.subcommand.empty()) entry.fail(CLIEntry::demoDatabaseUsage);
    const int64_t weeks = options.weeks.value_or(defaultWeeks);
    if (weeks > maxWeeks) entry.fail(CLIEntry::demoDatabaseUsage);
    const fs::path folder = container(options.subcommand, entry.environment());
    if (std::optional<std::string> refusal =
            ShipCommands::refuseTheLiveContainer(folder, "demo-db", entry.database())) {
        entry.fail(*refusal);
    }
    try {
        Inputs inputs{SystemClock().now(), Calendar::current(), SystemClock::shared()};
        run(options.subcommand, weeks, options.seed.value_or(defaultSeed), inputs, entry.database(), entry.out());
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        Log::app().failure("demo-db failed", failure, LogLevel::info);
        entry.fail(describe(failure));
    }
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
