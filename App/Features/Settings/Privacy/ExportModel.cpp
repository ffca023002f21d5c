#include "App/Features/Settings/Privacy/ExportModel.hpp"

#include <QUuid>

#include <exception>

#include "App/Shell/ServiceThreads.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Export/ActivityExportDocument.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

namespace {

Instant monthBefore(Instant now, const Calendar& calendar) {
    return calendar.adding(Calendar::Field::day, -ExportModel::initialDays, now).value_or(now);
}

// What a run loads and renders off the main thread; a failure keeps its sentence.
struct Prepared {
    ActivityExportDocument::Parts parts;
    std::string text;
};

}  // namespace

ExportModel::ExportModel(Instant now, const Calendar& calendar)
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()),
      from([this] { Q_EMIT changed(Field::from); }, monthBefore(now, calendar)),
      to([this] { Q_EMIT changed(Field::to); }, now) {}

std::pair<std::string, std::string> ExportModel::dayKeys(const Calendar& calendar) const {
    const Instant lower = std::min(from.get(), to.get());
    const Instant upper = std::max(from.get(), to.get());
    return {LocalDay::dayKey(lower, calendar), LocalDay::dayKey(upper, calendar)};
}

MainTask<bool> ExportModel::run(Sources sources, SavePanel panel) {
    return runHeld(shared_from_this(), std::move(sources), std::move(panel));
}

MainTask<bool> ExportModel::runHeld(std::shared_ptr<ExportModel> session, Sources sources, SavePanel panel) {
    std::shared_ptr<Database> database = sources.database;
    if (!database) co_return false;
    if (session->isExporting) co_return false;
    session->isExporting = true;

    const std::pair<std::string, std::string> keys = session->dayKeys();
    const std::string lower = keys.first;
    const std::string upper = keys.second;
    const DigestExporter::Format format = session->format;
    std::vector<ActivityTracker> trackers = sources.trackers ? sources.trackers() : std::vector<ActivityTracker>{};
    const Instant now = sources.now();

    auto work = [database, lower, upper, format, trackers = std::move(trackers), now] {
        Prepared prepared;
        prepared.parts = ActivityExportDocument::load(database, lower, upper, trackers, now);
        prepared.text = ActivityExportDocument::render(prepared.parts, format);
        return prepared;
    };
    Attempt<Prepared> loaded = co_await tryOffMainThread(sources.pool, std::move(work));
    if (!loaded.succeeded()) {
        session->message = failedPrefix + describe(loaded.failure());
        session->isExporting = false;
        co_return false;
    }

    const std::optional<std::filesystem::path> location =
        panel ? panel(DigestExporter::suggestedFilename(lower, upper, format)) : std::nullopt;
    if (!location || location->empty()) {
        session->message = std::nullopt;
        session->isExporting = false;
        co_return false;
    }
    try {
        // Owner-only, as every file that holds the history.
        AtomicFile::write(*location, loaded.value().text, 0600);
    } catch (...) {
        session->message = failedPrefix + describe(std::current_exception());
        session->isExporting = false;
        co_return false;
    }
    session->message = ActivityExportDocument::summary(loaded.value().parts, location->filename().string());
    session->isExporting = false;
    co_return true;
}

}  // namespace morrowlake
