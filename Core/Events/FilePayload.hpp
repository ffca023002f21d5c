#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace morrowlake {

// Payload of a file row: the watched root and whether the folder is noisy.
struct FilePayload {
    std::string root;
    bool noisy = false;

    friend bool operator==(const FilePayload&, const FilePayload&) = default;
};

void to_json(nlohmann::json& json, const FilePayload& payload);
void from_json(const nlohmann::json& json, FilePayload& payload);

}  // namespace morrowlake
