#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// Incremental reader of one Codex session file (JSON lines): turns the complete lines after
// a cursor into prompts, task signals and a new cursor. Pure functions; only the file form of
// `parse` touches the disk, and only to read. Prompt texts serve filtering and de-duplication.
struct CodexSessionParser {
    static constexpr double duplicateWindow = 2.0;
    static constexpr double replayTolerance = 5.0;
    static constexpr const char* userThreadSource = "user";
    static constexpr std::array<std::string_view, 4> skippedPrefixes = {
        "<environment_context>", "<user_instructions>", "<permissions instructions>", "# AGENTS.md"};
    static constexpr const char* environmentContextKind = "environments.environment_context";
    // Prompt texts are cut to this many characters as the user perceives them.
    static constexpr int64_t maxPromptCharacters = 1000;

    enum class Source { responseItem, userMessage };
    static std::string_view rawValue(Source source);
    static std::optional<Source> sourceFromRawValue(std::string_view raw);

    struct Prompt {
        Instant ts{};
        std::string text;
        std::optional<std::string> cwd;
        std::optional<std::string> sessionID;
        Source source = Source::responseItem;
        friend bool operator==(const Prompt&, const Prompt&) = default;
    };

    struct TaskSignal {
        struct Started {
            std::optional<std::string> turnID;
            Instant at{};
            std::optional<std::string> cwd;
            friend bool operator==(const Started&, const Started&) = default;
        };
        struct Activity {
            std::optional<std::string> turnID;
            Instant at{};
            friend bool operator==(const Activity&, const Activity&) = default;
        };
        struct Completed {
            std::optional<std::string> turnID;
            Instant at{};
            std::optional<std::string> cwd;
            friend bool operator==(const Completed&, const Completed&) = default;
        };

        std::variant<Started, Activity, Completed> value;

        static TaskSignal started(std::optional<std::string> turnID, Instant at, std::optional<std::string> cwd) {
            return TaskSignal{Started{std::move(turnID), at, std::move(cwd)}};
        }
        static TaskSignal activity(std::optional<std::string> turnID, Instant at) {
            return TaskSignal{Activity{std::move(turnID), at}};
        }
        static TaskSignal completed(std::optional<std::string> turnID, Instant at, std::optional<std::string> cwd) {
            return TaskSignal{Completed{std::move(turnID), at, std::move(cwd)}};
        }

        const std::optional<std::string>& turnID() const;
        Instant date() const;
        // Absent for an activity.
        std::optional<std::string> cwd() const;

        friend bool operator==(const TaskSignal&, const TaskSignal&) = default;
    };

    // The last prompt a file produced; "ts", "source" and "digest" in its stored form.
    struct PromptMark {
        Instant ts{};
        std::string source;
        std::string digest;
        friend bool operator==(const PromptMark&, const PromptMark&) = default;
    };

    // The per-file cursor. Stored as JSON; times as seconds since 2001-01-01 UTC.
    struct State {
        int64_t offset = 0;
        std::optional<std::string> cwd;
        std::optional<std::string> sessionID;
        std::optional<std::string> threadSource;
        std::optional<Instant> sessionStart;
        // The empty text for a turn without an id.
        std::optional<std::string> openTurnKey;
        std::optional<PromptMark> lastPrompt;

        bool isSubagentThread() const { return threadSource && *threadSource != userThreadSource; }
        friend bool operator==(const State&, const State&) = default;
    };

    struct Result {
        std::vector<Prompt> prompts;
        std::vector<TaskSignal> tasks;
        State state;
        int64_t malformedLines = 0;
        int64_t skippedContextLines = 0;
        int64_t replayedTurns = 0;
        int64_t skippedSubagentPrompts = 0;
        int64_t fileSize = 0;
        friend bool operator==(const Result&, const Result&) = default;
    };

    // The bytes after the cursor's offset. Never fails; an unfinished last line is left.
    static Result parse(const std::string& data, const State& state);
    // Reads the file from the cursor's offset (from 0 when the file became shorter, the other
    // cursor fields kept) and parses what was read. Throws the read's FileError.
    static Result parse(const std::filesystem::path& fileURL, const State& state);

    // The line's "timestamp" as an ISO 8601 time.
    static std::optional<Instant> timestamp(const nlohmann::json& line);
    // Seconds since 1970, or milliseconds above 32503680000; nothing for a non-number, a
    // number not above 0, or a time this system cannot represent.
    static std::optional<Instant> epoch(const nlohmann::json& value);
    static std::optional<std::string> inputText(const nlohmann::json& content);
    static bool isInjectedContext(std::string_view text);
    static bool hasEnvironmentContextMetadata(const nlohmann::json& payload);
    static std::vector<Prompt> dedupe(std::vector<Prompt> prompts);
    // 64-bit FNV-1a of the UTF-8 bytes in lowercase hexadecimal without leading zeros.
    static std::string digest(std::string_view text);

    // Seconds since 2001-01-01 00:00:00 UTC, the stored time form of the cursor.
    static double referenceSeconds(Instant instant);
    static std::optional<Instant> instantFromReferenceSeconds(double seconds);
};

void to_json(nlohmann::json& json, const CodexSessionParser::PromptMark& mark);
void from_json(const nlohmann::json& json, CodexSessionParser::PromptMark& mark);
void to_json(nlohmann::json& json, const CodexSessionParser::State& state);
void from_json(const nlohmann::json& json, CodexSessionParser::State& state);

}  // namespace morrowlake
