// The members of DayFingerprint that need a whole day's rows and the stored record's JSON:
// here, above the stores, so Events includes neither the change and agent rows nor Days.
#include "Core/Events/DayFingerprint.hpp"

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentWork.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Days/DayJSON.hpp"
#include "Core/Events/Event.hpp"

namespace morrowlake {

DayFingerprint DayFingerprint::make(const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
                                    const std::vector<AgentWork>& agentWork) {
    DayFingerprint print = make(events);
    for (const ChangeRow& row : changes) {
        print.add(row.bucketTs, std::nullopt, row.here + row.away + row.agent, row.isDir);
    }
    for (const AgentWork& work : agentWork) {
        print.add(work.startTs, work.endTs ? *work.endTs : work.lastTs, work.prompts, work.isOpen());
    }
    return print;
}

void to_json(nlohmann::json& json, const DayFingerprint& fingerprint) {
    json = nlohmann::json{{"e", fingerprint.events}, {"t", fingerprint.maxTs}, {"s", fingerprint.samples},
                          {"h", fingerprint.hidden}};
}

void from_json(const nlohmann::json& json, DayFingerprint& fingerprint) {
    const std::string path = "\"fp\"";
    DayJSON::object(json, path);
    auto read = [&](const char* key) { return DayJSON::integer(DayJSON::required(json, key, path), DayJSON::member(path, key)); };
    fingerprint = DayFingerprint{read("e"), read("t"), read("s"), read("h")};
}

}  // namespace morrowlake
