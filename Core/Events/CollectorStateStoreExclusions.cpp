// The capture-exclusion lists of CollectorStateStore.
#include "Core/Events/CollectorStateStore.hpp"

#include "Core/Database/Connection.hpp"
#include "Core/Events/CaptureExclusions.hpp"

namespace morrowlake {

namespace {

// Missing or undecodable reads as an empty list.
CaptureExclusions exclusionsAt(Connection& db, std::string_view key) {
    std::optional<std::string> text = db.value<std::string>(CollectorStateStore::selectSQL, {key});
    if (!text) return {};
    try {
        return nlohmann::json::parse(*text).get<CaptureExclusions>();
    } catch (...) {
        return {};
    }
}

}  // namespace

CaptureExclusions CollectorStateStore::captureExclusions(std::string_view tool) {
    const std::string toolKey = CaptureExclusions::key(tool);
    return database_->read([&](Connection& db) {
        return exclusionsAt(db, CaptureExclusions::allToolsKey).merged(exclusionsAt(db, toolKey));
    });
}

void CollectorStateStore::updateCaptureExclusions(std::string_view key, int64_t now,
                                                  const std::function<void(CaptureExclusions&)>& change) {
    // Read, change and write in one transaction, so two updates of a key never interleave.
    database_->write([&](Connection& db) {
        CaptureExclusions exclusions = exclusionsAt(db, key);
        change(exclusions);
        exclusions.prune(now);
        std::string text;
        try {
            text = Trim::compactJSON(nlohmann::json(exclusions));
        } catch (const std::exception& error) {
            throw PayloadEncodingError(error.what());
        }
        db.execute(upsertSQL, {key, text});
    });
}

}  // namespace morrowlake
