#include "Collectors/Agents/Claude/ClaudeInboxCheckpoint.hpp"

#include <stdexcept>

namespace morrowlake {

bool ClaudeInboxCheckpoint::appliesTo(const std::string& fileIdentity, int64_t fileSize, double fileModified) const {
    if (!identity) return true;
    if (*identity != fileIdentity) return false;
    if (size && modified) {
        if (fileSize < *size || fileModified < *modified) return false;
        if (fileSize == *size && fileModified != *modified) return false;
    }
    return true;
}

void to_json(nlohmann::json& json, const ClaudeInboxCheckpoint& checkpoint) {
    json = nlohmann::json::object();
    if (checkpoint.identity) json["identity"] = *checkpoint.identity;
    json["offset"] = checkpoint.offset;
    if (checkpoint.size) json["size"] = *checkpoint.size;
    if (checkpoint.modified) json["modified"] = *checkpoint.modified;
}

void from_json(const nlohmann::json& json, ClaudeInboxCheckpoint& checkpoint) {
    if (!json.is_object()) throw std::invalid_argument("a checkpoint is an object");
    auto offset = json.find("offset");
    if (offset == json.end() || !offset->is_number_integer()) throw std::invalid_argument("no integer offset");
    ClaudeInboxCheckpoint result;
    result.offset = offset->get<int64_t>();
    if (auto identity = json.find("identity"); identity != json.end() && !identity->is_null()) {
        result.identity = identity->get<std::string>();
    }
    if (auto size = json.find("size"); size != json.end() && size->is_number_integer()) {
        result.size = size->get<int64_t>();
    }
    if (auto modified = json.find("modified"); modified != json.end() && modified->is_number()) {
        result.modified = modified->get<double>();
    }
    checkpoint = std::move(result);
}

}  // namespace morrowlake
