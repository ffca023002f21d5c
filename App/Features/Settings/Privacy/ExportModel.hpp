#pragma once

#include <QObject>

#include <asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Presentation/DigestExporter.hpp"
#include "Core/Trackers/ActivityTracker.hpp"

namespace morrowlake {

class Database;

// One export of a range of days to one file: the two dates, the format, the result line and
// whether a run is under way. The sheet and the Privacy pane each hold their own. A run holds
// its session, so closing what shows it mid-run frees nothing the run still uses. Main thread only.
class ExportModel : public QObject, public std::enable_shared_from_this<ExportModel> {
    Q_OBJECT
public:
    enum class Field { from, to, format, message, isExporting };

    // Asks where the file goes, offering `suggestedName`; none when the user cancels.
    using SavePanel = std::function<std::optional<std::filesystem::path>(const std::string& suggestedName)>;

    static constexpr const char* failedPrefix = "Export failed: ";
    static constexpr int initialDays = 30;

    // The last 30 days up to `now` (`now` alone when the calendar cannot go back), Markdown.
    explicit ExportModel(Instant now = std::chrono::system_clock::now(), const Calendar& calendar = Calendar::current());

    const std::string id;
    Observed<Instant> from;
    Observed<Instant> to;
    Observed<DigestExporter::Format> format{[this] { Q_EMIT changed(Field::format); }, DigestExporter::Format::markdown};
    Observed<std::optional<std::string>> message{[this] { Q_EMIT changed(Field::message); }};
    Observed<bool> isExporting{[this] { Q_EMIT changed(Field::isExporting); }, false};

    // What a run reads: the open database (none before start-up), the saved trackers (read when
    // the run starts), the time and the pool the range loads on.
    struct Sources {
        std::shared_ptr<Database> database;
        std::function<std::vector<ActivityTracker>()> trackers;
        std::function<Instant()> now;
        asio::any_io_executor pool;
    };

    // Loads the range off the main thread, renders it, asks `panel` where it goes and writes it
    // owner-only in one atomic write. True exactly when a file was written. Refuses (false,
    // nothing changed) without a database or while a run is under way.
    MainTask<bool> run(Sources sources, SavePanel panel);

    // The two day keys of the range, earlier first, in `calendar`.
    std::pair<std::string, std::string> dayKeys(const Calendar& calendar = Calendar::current()) const;

Q_SIGNALS:
    void changed(morrowlake::ExportModel::Field field);

private:
    static MainTask<bool> runHeld(std::shared_ptr<ExportModel> session, Sources sources, SavePanel panel);
};

}  // namespace morrowlake
