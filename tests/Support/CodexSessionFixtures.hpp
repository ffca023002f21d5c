#pragma once

// Lines of Codex session files and a YYYY/MM/DD/rollout-*.jsonl tree of them, written by
// the tests themselves.

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/ISO8601.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake::testing::codex {

using nlohmann::json;

// 2025-01-02 10:00:00 UTC.
constexpr double t0 = 1'735'812'000;

inline std::string iso(double unixSeconds) { return ISO8601::string(instantFromUnixSeconds(unixSeconds), true); }

inline std::string line(const std::string& type, std::optional<double> time, const json& payload) {
    json object = {{"type", type}, {"payload", payload}};
    if (time) object["timestamp"] = iso(*time);
    return object.dump() + "\n";
}

inline std::string sessionMeta(double time, const std::string& cwd, const std::string& id,
                               std::optional<std::string> threadSource = "user") {
    json payload = {{"cwd", cwd}, {"id", id}, {"timestamp", iso(time)}};
    if (threadSource) payload["thread_source"] = *threadSource;
    return line("session_meta", time, payload);
}

inline std::string turnContext(double time, const std::string& cwd) {
    return line("turn_context", time, {{"cwd", cwd}});
}

inline std::string responseItem(std::optional<double> time, const std::string& text, const std::string& role = "user",
                                std::vector<std::string> kinds = {}) {
    json payload = {{"type", "message"},
                    {"role", role},
                    {"content", json::array({json{{"type", "input_text"}, {"text", text}}})}};
    if (!kinds.empty()) payload["internal_chat_message_metadata_passthrough"] = {{"content_item_kinds", kinds}};
    return line("response_item", time, payload);
}

inline std::string userMessage(std::optional<double> time, const std::string& message) {
    return line("event_msg", time, {{"type", "user_message"}, {"message", message}});
}

inline std::string taskStarted(std::optional<double> time, std::optional<std::string> turnID,
                               std::optional<json> startedAt = std::nullopt) {
    json payload = {{"type", "task_started"}};
    if (turnID) payload["turn_id"] = *turnID;
    if (startedAt) payload["started_at"] = *startedAt;
    return line("event_msg", time, payload);
}

inline std::string taskComplete(std::optional<double> time, std::optional<std::string> turnID,
                                std::optional<json> completedAt = std::nullopt) {
    json payload = {{"type", "task_complete"}};
    if (turnID) payload["turn_id"] = *turnID;
    if (completedAt) payload["completed_at"] = *completedAt;
    return line("event_msg", time, payload);
}

inline std::string tokenCount(double time) { return line("event_msg", time, {{"type", "token_count"}}); }

inline std::string joined(std::initializer_list<std::string> lines) {
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
}

// Writes (or appends to) a file, creating its folders.
inline void write(const std::filesystem::path& file, const std::string& contents, bool append = false) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << contents;
}

// Sets a file's modification time (of the link itself when it is one).
inline void setModified(const std::filesystem::path& file, double unixSeconds) {
    const auto whole = static_cast<time_t>(unixSeconds);
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = whole;
    times[0].tv_usec = times[1].tv_usec = 0;
    ::lutimes(file.c_str(), times);
}

// The path of a session file of a day in the tree.
inline std::filesystem::path sessionFile(const std::filesystem::path& root, const std::string& day,
                                         const std::string& name) {
    return root / day / ("rollout-" + name + ".jsonl");
}

}  // namespace morrowlake::testing::codex
