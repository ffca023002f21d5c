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
        print.checksum += intervalChecksum(work);
    }
    return print;
}

int64_t DayFingerprint::intervalChecksum(const AgentWork& work) {
    return intervalChecksum(work.id.value_or(0), work.startTs, work.endTs, work.lastTs, work.prompts);
}

void to_json(nlohmann::json& json, const DayFingerprint& fingerprint) {
    json = nlohmann::json{{"e", fingerprint.events}, {"t", fingerprint.maxTs}, {"s", fingerprint.samples},
                          {"h", fingerprint.hidden}};
    // Only agent work has one: the records of days without it keep the form they had.
    if (fingerprint.checksum != 0) json["k"] = fingerprint.checksum;
}

void from_json(const nlohmann::json& json, DayFingerprint& fingerprint) {
    const std::string path = "\"fp\"";
    DayJSON::object(json, path);
    auto read = [&](const char* key) { return DayJSON::integer(DayJSON::required(json, key, path), DayJSON::member(path, key)); };
    fingerprint = DayFingerprint{read("e"), read("t"), read("s"), read("h")};
    // A record written before the checksum counts as 0: a day with agent work is built again once.
    if (const nlohmann::json* checksum = DayJSON::optional(json, "k"))
        fingerprint.checksum = DayJSON::integer(*checksum, DayJSON::member(path, "k"));
}

}  // namespace morrowlake
