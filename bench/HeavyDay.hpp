#pragma once

// A heavy user's day, shared by the benchmarks that derive days: 5,000 window events, 300
// active spans, 50,000 change rows over 2,000 folders of a real folder tree with project
// markers, and 300 agent intervals.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchFolder.hpp"
#include "Core/Agents/AgentWork.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Places/MountTable.hpp"

namespace morrowlake::heavy {

inline constexpr int windowRows = 5000;
inline constexpr int spanCount = 300;
inline constexpr int agentIntervals = 300;
inline constexpr int changeRows = 50'000;
inline constexpr int rootCount = 2;
inline constexpr int packagesPerRoot = 40;
inline constexpr int modulesPerPackage = 25;  // 2 x 40 x 25 = 2,000 folders
inline constexpr int markerCount = 30;

inline const Calendar& calendar() {
    static const Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    return berlin;
}

inline std::string dayKey(int day) { return *LocalDay::dayKey(day, "2024-03-20", calendar()); }

inline Event event(EventKind kind, std::string source, int64_t ts, std::optional<std::string> key, std::string payload,
            std::optional<int64_t> lastTs) {
    Event made;
    made.kind = kind;
    made.source = std::move(source);
    made.ts = ts;
    made.key = std::move(key);
    made.payload = std::move(payload);
    made.lastTs = lastTs;
    made.samples = 1;
    return made;
}

inline std::string package(int p) { return "pkg" + std::to_string(p); }
inline std::string module(int m) { return "mod" + std::to_string(m); }

struct HeavyDay {
    std::vector<Event> events;
    std::vector<ChangeRow> changes;
    std::vector<AgentWork> work;
};

inline HeavyDay heavyDay(int day, const std::string& rootFolder) {
    const LocalDay::Range range = *LocalDay::range(dayKey(day), calendar());
    const int64_t morning = range.start + 8 * 3600;
    HeavyDay rows;
    for (int i = 0; i < spanCount; ++i) {
        const int64_t start = morning + i * 144;
        rows.events.push_back(event(EventKind::session, "session", start, "active_start", R"({"reason":"launch"})", {}));
        rows.events.push_back(event(EventKind::session, "session", start + 100, "active_end", R"({"reason":"idle"})", {}));
    }
    for (int i = 0; i < windowRows; ++i) {
        const int64_t ts = morning + i * 8;
        nlohmann::json payload{{"app", "App " + std::to_string(i % 20)}, {"title", "Document " + std::to_string(i % 300)}};
        if (i % 3 == 0) payload["url"] = "https://github.com/owner" + std::to_string(i % 9) + "/repo" + std::to_string(i % 40);
        if (i % 5 == 0) {
            payload["document"] = rootFolder + "/root" + std::to_string(i % rootCount) + "/code/" + package(i % packagesPerRoot) +
                                  "/" + module(i % modulesPerPackage) + "/notes.md";
        }
        rows.events.push_back(event(EventKind::window, "com.example.app" + std::to_string(i % 20), ts, {}, payload.dump(), ts + 6));
    }
    std::sort(rows.events.begin(), rows.events.end(), [](const Event& a, const Event& b) { return a.ts < b.ts; });

    uint64_t state = 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(day);
    std::vector<ChangeRow> changes;
    for (int i = 0; i < changeRows; ++i) {
        const uint64_t a = nextRandom(state), b = nextRandom(state);
        ChangeRow row;
        row.bucketTs = range.start + static_cast<int64_t>(a % 92) * 900;
        row.root = rootFolder + "/root" + std::to_string(a % rootCount) + "/code";
        row.path = package(static_cast<int>(b % packagesPerRoot)) + "/" + module(static_cast<int>((b >> 8) % modulesPerPackage)) +
                   "/file" + std::to_string((b >> 16) % 12) + ".c";
        row.here = static_cast<int64_t>(1 + a % 5);
        row.away = static_cast<int64_t>(a % 3 == 0 ? 2 : 0);
        changes.push_back(std::move(row));
    }
    std::sort(changes.begin(), changes.end(), [](const ChangeRow& a, const ChangeRow& b) {
        return std::tie(a.bucketTs, a.root, a.path) < std::tie(b.bucketTs, b.root, b.path);
    });
    for (ChangeRow& row : changes) {
        if (!rows.changes.empty() && rows.changes.back().bucketTs == row.bucketTs && rows.changes.back().root == row.root &&
            rows.changes.back().path == row.path) {
            rows.changes.back().here += row.here;
        } else {
            rows.changes.push_back(std::move(row));
        }
    }
    for (int i = 0; i < agentIntervals; ++i) {
        const int64_t start = morning + i * 120;
        rows.work.emplace_back(i + 1 + day * agentIntervals, i % 2 ? "claude" : "codex",
                               rootFolder + "/root" + std::to_string(i % rootCount) + "/code/" + package(i % packagesPerRoot),
                               "session" + std::to_string(i % 7), start, start + 600, start + 600, 1);
    }
    return rows;
}

inline void touch(const std::filesystem::path& path) { std::ofstream(path) << ""; }

// The heavy day's folder tree (2,000 folders, 30 project markers) under a fresh folder, with
// day 3's rows pointing into it, and a mount table that knows the folder.
struct DiskFixture {
    BenchFolder folder;
    HeavyDay rows;
    std::shared_ptr<const MountTable> mounts;

    explicit DiskFixture(const std::string& prefix) : folder(prefix) {
        for (int r = 0; r < rootCount; ++r)
            for (int p = 0; p < packagesPerRoot; ++p)
                for (int m = 0; m < modulesPerPackage; ++m)
                    std::filesystem::create_directories(folder.path / ("root" + std::to_string(r)) / "code" / package(p) / module(m));
        int placed = 0;
        for (int p = 0; p < packagesPerRoot && placed < markerCount; p += 2)
            for (int r = 0; r < rootCount && placed < markerCount; ++r, ++placed)
                touch(folder.path / ("root" + std::to_string(r)) / "code" / package(p) / "Cargo.toml");
        rows = heavyDay(3, folder.path.string());
        mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path.string(), "ext4"}},
                                              "/nonexistent-home");
    }
};

// Writes the day's rows in one transaction.
inline void store(Database& database, const HeavyDay& rows) {
    database.write([&](Connection& db) {
        for (const Event& e : rows.events) {
            db.execute("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
                       "VALUES (?, ?, ?, ?, ?, ?, ?)",
                       e.insertArguments());
        }
        for (const ChangeRow& c : rows.changes) {
            db.execute("INSERT INTO changes (bucket_ts, root, path, here, away) VALUES (?, ?, ?, ?, ?)",
                       {c.bucketTs, c.root, c.path, c.here, c.away});
        }
        for (const AgentWork& w : rows.work) {
            db.execute("INSERT INTO agent_work (id, tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {*w.id, w.tool, w.workdir, *w.sessionID, w.startTs, DatabaseValue(w.endTs), w.lastTs, w.prompts});
        }
    });
}

}  // namespace morrowlake::heavy
