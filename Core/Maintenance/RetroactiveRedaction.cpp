#include "Core/Maintenance/RetroactiveRedaction.hpp"

#include <exception>

#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/CaptureRules/PathPrefix.hpp"
#include "Core/CaptureRules/WindowSample.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Events/FilePayload.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Maintenance/RedactionResult.hpp"

namespace morrowlake {

namespace {

std::string normalizedFolder(std::string_view text) {
    std::string folder = PathText::isClean(text) ? std::string(text) : PathText::expandingTilde(text);
    return PathText::trimmingTrailingSlashes(folder);
}

template <class Payload>
std::optional<Payload> decoded(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        return nlohmann::json::parse(*text).get<Payload>();
    } catch (...) {
        return std::nullopt;
    }
}

// Equal, inside the folder, or above it, by whole components. "/" holds every absolute path,
// as it does for the capture rules and the change rows: a text test of folder + "/" would
// find nothing under "/" ("//...").
bool overlaps(const std::string& rowFolder, const std::string& folder) {
    return PathPrefix::isSameOrBelow(rowFolder, folder) || PathPrefix::isStrictlyBelow(folder, rowFolder);
}

}  // namespace

RetroactiveRedaction::RetroactiveRedaction(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock)
    : database_(std::move(database)), clock_(std::move(clock)) {}

int64_t RetroactiveRedaction::redactWindowEvents(const IgnoreRules& rules, std::optional<int64_t> since) {
    struct Marked {
        int64_t id;
        std::string key;
        std::string payload;
    };
    const std::vector<Row> rows = database_->read([&](Connection& db) {
        return db.rows("SELECT id, source, payload FROM events\nWHERE kind = 'window' AND ts >= ?\nORDER BY id ASC",
                       {since.value_or(0)});
    });
    const Instant now = clock_->now();
    std::vector<Marked> marked;
    for (const Row& row : rows) {
        std::optional<WindowPayload> payload = decoded<WindowPayload>(row.optional<std::string>(2));
        if (!payload || payload->hidden) continue;  // a row hidden once is never judged again
        const std::string source = row.optional<std::string>(1).value_or("");
        const WindowSample sample{payload->app, source, payload->title, payload->document, payload->url,
                                  std::nullopt,  now};
        const Visibility visibility = rules.evaluate(sample);
        if (!visibility.hiddenReason) continue;
        const WindowPayload blank(payload->app, "", std::nullopt, std::nullopt, visibility.hiddenReason);
        marked.push_back(Marked{row.get<int64_t>(0), WindowKey::make(source, ""), Trim::payloadJSON(blank)});
    }
    if (marked.empty()) return 0;
    database_->write([&](Connection& db) {
        for (const Marked& m : marked) {
            db.execute("UPDATE events SET \"key\" = ?, payload = ? WHERE id = ?", {m.key, m.payload, m.id});
        }
    });
    return static_cast<int64_t>(marked.size());
}

int64_t RetroactiveRedaction::deleteFileEvents(const std::vector<std::string>& folders, std::optional<int64_t> since) {
    std::vector<std::string> normalized;
    for (const std::string& folder : folders) {
        std::string text = normalizedFolder(folder);
        if (!text.empty()) normalized.push_back(std::move(text));
    }
    if (normalized.empty()) return 0;

    const std::vector<Row> rows = database_->read([&](Connection& db) {
        return db.rows("SELECT id, \"key\", payload FROM events WHERE kind = 'file' AND ts >= ?", {since.value_or(0)});
    });
    std::vector<int64_t> marked;
    for (const Row& row : rows) {
        std::optional<FilePayload> payload = decoded<FilePayload>(row.optional<std::string>(2));
        if (!payload) continue;
        const std::string key = row.optional<std::string>(1).value_or("");
        std::string rowFolder = normalizedFolder(payload->root);
        if (!key.empty()) rowFolder += "/" + key;
        for (const std::string& folder : normalized) {
            if (overlaps(rowFolder, folder)) {
                marked.push_back(row.get<int64_t>(0));
                break;
            }
        }
    }
    if (marked.empty()) return 0;
    return database_->write([&](Connection& db) {
        int64_t deleted = 0;
        for (int64_t id : marked) {
            db.execute("DELETE FROM events WHERE id = ?", {id});
            deleted += db.changes();
        }
        return deleted;
    });
}

RedactionResult RetroactiveRedaction::applyIgnoreRulesRetroactively(const IgnoreRules& rules,
                                                                    std::optional<int64_t> since,
                                                                    ChangeStore* changeStore) {
    RedactionResult result;
    try {
        result.windowEvents = redactWindowEvents(rules, since);
        const int64_t files = deleteFileEvents(rules.folders(), since);
        result.fileEvents = files;
        if (changeStore) result.fileEvents = files + changeStore->deleteChangesUnderPaths(rules.folders(), since.value_or(0));
    } catch (const std::exception& error) {
        Log::app().error("Retroactive redaction failed: %{private}s", {error.what()});
        result.failure = RedactionResult::failureSentence;
    } catch (...) {
        Log::app().error("Retroactive redaction failed: %{private}s", {"unknown error"});
        result.failure = RedactionResult::failureSentence;
    }
    return result;
}

}  // namespace morrowlake
