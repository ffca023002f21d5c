#include "Core/Days/WeekRollup.hpp"

#include <nlohmann/json.hpp>

#include "Core/Days/DayJSON.hpp"
#include "Core/Days/DayRecordError.hpp"

namespace morrowlake {

namespace {

using Key = WeekThread::CodingKeys;

const nlohmann::json& requiredValue(const nlohmann::json& object, Key key, const std::string& path) {
    const std::string text(key.stringValue());
    return DayJSON::required(object, text.c_str(), path);
}

std::string pathOf(const std::string& path, Key key) {
    const std::string text(key.stringValue());
    return DayJSON::member(path, text.c_str());
}

std::string requiredText(const nlohmann::json& object, const char* key, const std::string& path) {
    return DayJSON::text(DayJSON::required(object, key, path), DayJSON::member(path, key));
}

WeekThread threadAt(const nlohmann::json& json, const std::string& path) {
    DayJSON::object(json, path);
    WeekThread thread;
    thread.threadID = DayJSON::text(requiredValue(json, Key::threadID, path), pathOf(path, Key::threadID));
    thread.name = DayJSON::text(requiredValue(json, Key::name, path), pathOf(path, Key::name));
    // A whole number within 64 bits: 3.5 or 2^63 fail rather than being cut or wrapped.
    thread.days = DayJSON::integer(requiredValue(json, Key::days, path), pathOf(path, Key::days));
    thread.summary = DayJSON::text(requiredValue(json, Key::summary, path), pathOf(path, Key::summary));
    return thread;
}

WeekRollup rollupAt(const nlohmann::json& json, const std::string& path) {
    DayJSON::object(json, path);
    WeekRollup rollup;
    rollup.headline = requiredText(json, "headline", path);
    const nlohmann::json& threads = DayJSON::required(json, "threads", path);
    const std::string threadsPath = DayJSON::member(path, "threads");
    if (!threads.is_array()) throw DayRecordError::undecodable(threadsPath + " is not a list");
    for (size_t i = 0; i < threads.size(); ++i) {
        rollup.threads.push_back(threadAt(threads[i], DayJSON::element(threadsPath, i)));
    }
    rollup.note = requiredText(json, "note", path);
    return rollup;
}

}  // namespace

std::optional<WeekThread::CodingKeys> WeekThread::CodingKeys::fromStringValue(std::string_view text) {
    for (CodingKeys key : allCases()) {
        if (key.stringValue() == text) return key;
    }
    return std::nullopt;
}

const std::array<WeekThread::CodingKeys, 4>& WeekThread::CodingKeys::allCases() {
    static const std::array<CodingKeys, 4> cases{threadID, name, days, summary};
    return cases;
}

std::string_view WeekThread::CodingKeys::stringValue() const {
    switch (value) {
    case threadID: return "thread_id";
    case name: return "name";
    case days: return "days";
    case summary: return "summary";
    }
    return "thread_id";
}

WeekRollup WeekRollup::fromJSON(std::string_view text) { return rollupAt(DayJSON::parse(text), ""); }

std::string WeekRollup::jsonString() const { return DayJSON::dump(nlohmann::json(*this)); }

void to_json(nlohmann::json& json, const WeekThread& thread) {
    json = nlohmann::json::object();
    json[std::string(Key(Key::threadID).stringValue())] = thread.threadID;
    json[std::string(Key(Key::name).stringValue())] = thread.name;
    json[std::string(Key(Key::days).stringValue())] = thread.days;
    json[std::string(Key(Key::summary).stringValue())] = thread.summary;
}

void from_json(const nlohmann::json& json, WeekThread& thread) { thread = threadAt(json, "the thread"); }

void to_json(nlohmann::json& json, const WeekRollup& rollup) {
    json = nlohmann::json::object();
    json["headline"] = rollup.headline;
    json["threads"] = nlohmann::json::array();
    for (const WeekThread& thread : rollup.threads) json["threads"].push_back(thread);
    json["note"] = rollup.note;
}

void from_json(const nlohmann::json& json, WeekRollup& rollup) { rollup = rollupAt(json, ""); }

}  // namespace morrowlake
