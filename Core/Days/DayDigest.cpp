#include "Core/Days/DayDigest.hpp"

#include <nlohmann/json.hpp>

#include "Core/Days/DayJSON.hpp"
#include "Core/Days/DayRecordError.hpp"

namespace morrowlake {

namespace {

template <class Status>
Status statusAt(const nlohmann::json& value, const std::string& path) {
    const std::string word = DayJSON::text(value, path);
    std::optional<Status> status = Status::fromRawValue(word);
    if (!status) throw DayRecordError::undecodable(path + " is not a known status");
    return *status;
}

std::string requiredText(const nlohmann::json& object, const char* key, const std::string& path) {
    return DayJSON::text(DayJSON::required(object, key, path), DayJSON::member(path, key));
}

std::optional<std::string> optionalText(const nlohmann::json& object, const char* key, const std::string& path) {
    const nlohmann::json* value = DayJSON::optional(object, key);
    if (!value) return std::nullopt;
    return DayJSON::text(*value, DayJSON::member(path, key));
}

int64_t requiredInteger(const nlohmann::json& object, const char* key, const std::string& path) {
    return DayJSON::integer(DayJSON::required(object, key, path), DayJSON::member(path, key));
}

std::vector<std::string> requiredTexts(const nlohmann::json& object, const char* key, const std::string& path) {
    return DayJSON::texts(DayJSON::required(object, key, path), DayJSON::member(path, key));
}

ThreadEntry entryAt(const nlohmann::json& json, const std::string& path) {
    DayJSON::object(json, path);
    ThreadEntry entry;
    entry.threadID = optionalText(json, "thread_id", path);
    entry.name = requiredText(json, "name", path);
    entry.summary = requiredText(json, "summary", path);
    entry.intensity = requiredInteger(json, "intensity", path);
    entry.evidence = requiredTexts(json, "evidence", path);
    entry.status = statusAt<ThreadStatus>(DayJSON::required(json, "status", path), DayJSON::member(path, "status"));
    return entry;
}

DayDigest digestAt(const nlohmann::json& json, const std::string& path) {
    DayJSON::object(json, path);
    DayDigest digest;
    const nlohmann::json& threads = DayJSON::required(json, "threads", path);
    const std::string threadsPath = DayJSON::member(path, "threads");
    if (!threads.is_array()) throw DayRecordError::undecodable(threadsPath + " is not a list");
    for (size_t i = 0; i < threads.size(); ++i) {
        digest.threads.push_back(entryAt(threads[i], DayJSON::element(threadsPath, i)));
    }
    digest.dayNote = requiredText(json, "day_note", path);
    return digest;
}

}  // namespace

std::optional<DayStatus> DayStatus::fromRawValue(std::string_view raw) {
    for (DayStatus status : allCases()) {
        if (status.rawValue() == raw) return status;
    }
    return std::nullopt;
}

std::string_view DayStatus::rawValue() const {
    switch (value) {
    case pending: return "pending";
    case done: return "done";
    case failed: return "failed";
    }
    return "pending";
}

const std::array<DayStatus, 3>& DayStatus::allCases() {
    static const std::array<DayStatus, 3> cases{pending, done, failed};
    return cases;
}

std::optional<ThreadStatus> ThreadStatus::fromRawValue(std::string_view raw) {
    for (ThreadStatus status : allCases()) {
        if (status.rawValue() == raw) return status;
    }
    return std::nullopt;
}

std::string_view ThreadStatus::rawValue() const {
    switch (value) {
    case active: return "active";
    case paused: return "paused";
    case done: return "done";
    }
    return "active";
}

const std::array<ThreadStatus, 3>& ThreadStatus::allCases() {
    static const std::array<ThreadStatus, 3> cases{active, paused, done};
    return cases;
}

DayDigest DayDigest::fromJSON(std::string_view text) { return digestAt(DayJSON::parse(text), ""); }

std::string DayDigest::jsonString() const { return DayJSON::dump(nlohmann::json(*this)); }

void to_json(nlohmann::json& json, const DayStatus& status) { json = std::string(status.rawValue()); }

void from_json(const nlohmann::json& json, DayStatus& status) { status = statusAt<DayStatus>(json, "\"status\""); }

void to_json(nlohmann::json& json, const ThreadStatus& status) { json = std::string(status.rawValue()); }

void from_json(const nlohmann::json& json, ThreadStatus& status) {
    status = statusAt<ThreadStatus>(json, "\"status\"");
}

void to_json(nlohmann::json& json, const ThreadEntry& entry) {
    json = nlohmann::json{{"name", entry.name},
                          {"summary", entry.summary},
                          {"intensity", entry.intensity},
                          {"evidence", entry.evidence},
                          {"status", entry.status}};
    if (entry.threadID) json["thread_id"] = *entry.threadID;
}

void from_json(const nlohmann::json& json, ThreadEntry& entry) { entry = entryAt(json, "the entry"); }

void to_json(nlohmann::json& json, const DayDigest& digest) {
    json = nlohmann::json{{"threads", digest.threads}, {"day_note", digest.dayNote}};
    if (digest.threads.empty()) json["threads"] = nlohmann::json::array();
}

void from_json(const nlohmann::json& json, DayDigest& digest) { digest = digestAt(json, ""); }

void to_json(nlohmann::json& json, const ThreadRecord& record) {
    json = nlohmann::json{{"id", record.id}, {"name", record.name}, {"status", record.status}};
    if (record.summary) json["summary"] = *record.summary;
    if (record.firstActive) json["firstActive"] = *record.firstActive;
    if (record.lastActive) json["lastActive"] = *record.lastActive;
    if (record.createdAt) json["createdAt"] = *record.createdAt;
}

void from_json(const nlohmann::json& json, ThreadRecord& record) {
    const std::string path = "the thread";
    DayJSON::object(json, path);
    record.id = requiredText(json, "id", path);
    record.name = requiredText(json, "name", path);
    record.summary = optionalText(json, "summary", path);
    record.firstActive = optionalText(json, "firstActive", path);
    record.lastActive = optionalText(json, "lastActive", path);
    record.status = statusAt<ThreadStatus>(DayJSON::required(json, "status", path), DayJSON::member(path, "status"));
    record.createdAt.reset();
    if (const nlohmann::json* value = DayJSON::optional(json, "createdAt")) {
        record.createdAt = DayJSON::integer(*value, DayJSON::member(path, "createdAt"));
    }
}

void to_json(nlohmann::json& json, const ThreadDay& day) {
    json = nlohmann::json{{"threadID", day.threadID},
                          {"date", day.date},
                          {"intensity", day.intensity},
                          {"summary", day.summary},
                          {"evidence", day.evidence}};
}

void from_json(const nlohmann::json& json, ThreadDay& day) {
    const std::string path = "the thread day";
    DayJSON::object(json, path);
    day.threadID = requiredText(json, "threadID", path);
    day.date = requiredText(json, "date", path);
    day.intensity = requiredInteger(json, "intensity", path);
    day.summary = requiredText(json, "summary", path);
    day.evidence = requiredTexts(json, "evidence", path);
}

void to_json(nlohmann::json& json, const ThreadContext& context) {
    json = nlohmann::json{{"id", context.id}, {"name", context.name}, {"summary", context.summary}};
}

void from_json(const nlohmann::json& json, ThreadContext& context) {
    const std::string path = "the thread context";
    DayJSON::object(json, path);
    context.id = requiredText(json, "id", path);
    context.name = requiredText(json, "name", path);
    context.summary = requiredText(json, "summary", path);
}

}  // namespace morrowlake
