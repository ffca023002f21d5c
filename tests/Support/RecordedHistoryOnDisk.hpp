#pragma once

#include <filesystem>
#include <string>

#include "Core/Database/Connection.hpp"
#include "Support/NonTemporaryDirectory.hpp"
#include "Support/RecordedHistory.hpp"

namespace morrowlake::testing {

// The watched roots on disk, outside every temporary location.
struct WatchedRootsOnDisk {
    NonTemporaryDirectory folder;
    WatchedRootsOnDisk() {
        std::filesystem::create_directories(folder.path() / "app");
        std::filesystem::create_directories(folder.path() / "lib");
    }
};

// RecordedHistory whose roots exist, so every root counts for the records the jobs stored and
// for the readers alike.
struct RecordedHistoryOnDisk {
    WatchedRootsOnDisk roots;
    RecordedHistory history{roots.folder.path().string()};

    // Marks a day's stored places record without moving its fingerprint, so a reader that
    // answers from it shows "tampered.cpp" where the day's rows say "list.cpp".
    void tamperRecord(int offset) {
        history.fixture.database->write([&](Connection& db) {
            std::string text = *db.value<std::string>("SELECT places_json FROM day_places WHERE date = ?",
                                                      {history.day(offset)});
            for (size_t at = text.find("list.cpp"); at != std::string::npos; at = text.find("list.cpp", at)) {
                text.replace(at, 8, "tampered.cpp");
            }
            db.execute("UPDATE day_places SET places_json = ? WHERE date = ?", {text, history.day(offset)});
        });
    }
};

}  // namespace morrowlake::testing
