#include "Core/Foundation/UnicodeTrim.hpp"
#include "Core/Agents/Codex/CodexSessionParser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>


#include "Core/Events/Trim.hpp"
#include "Core/Foundation/ISO8601.hpp"
#include "Core/Foundation/JSONLines.hpp"

namespace morrowlake {

namespace {

using json = nlohmann::json;
using Parser = CodexSessionParser;

constexpr double referenceDateOffset = 978'307'200;  // 2001-01-01 in Unix seconds
constexpr double millisecondsThreshold = 32'503'680'000;  // the first second of the year 3000
// Instants count nanoseconds in 64 bits: roughly the years 1677 to 2262.
constexpr double representableSeconds = 9.2e9;

bool representable(double unixSeconds) { return std::isfinite(unixSeconds) && std::fabs(unixSeconds) < representableSeconds; }

// In seconds, so that two instants far apart (both near an end of the range) cannot overflow
// the 64-bit nanoseconds their difference would take.
double secondsBetween(Instant a, Instant b) { return unixSecondsExact(a) - unixSecondsExact(b); }

const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text(const json& object, const char* name) {
    const json* value = member(object, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// ISO 8601 text as a time, or nothing; years past what an Instant holds are refused before
// the conversion could overflow.
std::optional<Instant> isoTime(const json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& textValue = value.get_ref<const std::string&>();
    if (textValue.size() >= 4) {
        int year = 0;
        bool digits = true;
        for (size_t i = 0; i < 4; ++i) {
            if (textValue[i] < '0' || textValue[i] > '9') digits = false;
            else year = year * 10 + (textValue[i] - '0');
        }
        if (digits && (year < 1678 || year > 2261)) return std::nullopt;
    }
    return ISO8601::date(textValue);
}

// A present time field that does not read as a time makes its line malformed.
bool hasBrokenTime(const json& object, const char* name) {
    const json* value = member(object, name);
    return value && !isoTime(*value);
}

bool hasNonFiniteNumber(const json& object, const char* name) {
    const json* value = member(object, name);
    return value && value->is_number_float() && !std::isfinite(value->get<double>());
}

Parser::Prompt makePrompt(Instant ts, const std::string& textValue, const Parser::State& cursor, Parser::Source source) {
    return Parser::Prompt{ts, Trim::clamp(textValue, Parser::maxPromptCharacters), cursor.cwd, cursor.sessionID, source};
}

}  // namespace

std::string_view CodexSessionParser::rawValue(Source source) {
    return source == Source::responseItem ? "responseItem" : "userMessage";
}

std::optional<CodexSessionParser::Source> CodexSessionParser::sourceFromRawValue(std::string_view raw) {
    if (raw == "responseItem") return Source::responseItem;
    if (raw == "userMessage") return Source::userMessage;
    return std::nullopt;
}

const std::optional<std::string>& CodexSessionParser::TaskSignal::turnID() const {
    return std::visit([](const auto& signal) -> const std::optional<std::string>& { return signal.turnID; }, value);
}

Instant CodexSessionParser::TaskSignal::date() const {
    return std::visit([](const auto& signal) { return signal.at; }, value);
}

std::optional<std::string> CodexSessionParser::TaskSignal::cwd() const {
    if (const auto* started = std::get_if<Started>(&value)) return started->cwd;
    if (const auto* completed = std::get_if<Completed>(&value)) return completed->cwd;
    return std::nullopt;
}

std::optional<Instant> CodexSessionParser::timestamp(const json& line) {
    const json* value = member(line, "timestamp");
    return value ? isoTime(*value) : std::nullopt;
}

std::optional<Instant> CodexSessionParser::epoch(const json& value) {
    if (!value.is_number()) return std::nullopt;
    double seconds = value.get<double>();
    if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
    if (seconds > millisecondsThreshold) seconds /= 1000;
    if (!representable(seconds)) return std::nullopt;
    return instantFromUnixSeconds(seconds);
}

std::optional<std::string> CodexSessionParser::inputText(const json& content) {
    if (!content.is_array()) return std::nullopt;
    std::optional<std::string> joined;
    for (const json& item : content) {
        if (!item.is_object() || text(item, "type") != "input_text") continue;
        std::optional<std::string> part = text(item, "text");
        if (!part || UnicodeTrim::trimmingWhitespaceAndNewlines(*part).empty()) continue;
        if (joined) *joined += '\n' + *part;
        else joined = std::move(part);
    }
    return joined;
}

bool CodexSessionParser::isInjectedContext(std::string_view textValue) {
    const std::string core = UnicodeTrim::trimmingWhitespaceAndNewlines(textValue);
    return std::any_of(skippedPrefixes.begin(), skippedPrefixes.end(),
                       [&](std::string_view prefix) { return core.substr(0, prefix.size()) == prefix; });
}

bool CodexSessionParser::hasEnvironmentContextMetadata(const json& payload) {
    const json* metadata = member(payload, "internal_chat_message_metadata_passthrough");
    if (!metadata || !metadata->is_object()) return false;
    const json* kinds = member(*metadata, "content_item_kinds");
    if (!kinds || !kinds->is_array()) return false;
    return std::any_of(kinds->begin(), kinds->end(), [](const json& kind) {
        return kind.is_string() && kind.get_ref<const std::string&>() == environmentContextKind;
    });
}

std::vector<CodexSessionParser::Prompt> CodexSessionParser::dedupe(std::vector<Prompt> prompts) {
    std::vector<Instant> itemTimes;
    for (const Prompt& prompt : prompts)
        if (prompt.source == Source::responseItem) itemTimes.push_back(prompt.ts);
    std::erase_if(prompts, [&](const Prompt& prompt) {
        if (prompt.source != Source::userMessage) return false;
        return std::any_of(itemTimes.begin(), itemTimes.end(), [&](Instant t) {
            return std::fabs(secondsBetween(prompt.ts, t)) <= duplicateWindow;
        });
    });
    std::stable_sort(prompts.begin(), prompts.end(), [](const Prompt& a, const Prompt& b) { return a.ts < b.ts; });
    return prompts;
}

std::string CodexSessionParser::digest(std::string_view textValue) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : textValue) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(hash));
    return buffer;
}

double CodexSessionParser::referenceSeconds(Instant instant) { return unixSecondsExact(instant) - referenceDateOffset; }

std::optional<Instant> CodexSessionParser::instantFromReferenceSeconds(double seconds) {
    const double unix = seconds + referenceDateOffset;
    if (!representable(unix)) return std::nullopt;
    return instantFromUnixSeconds(unix);
}

CodexSessionParser::Result CodexSessionParser::parse(const std::string& data, const State& state) {
    Result result;
    result.state = state;
    State& cursor = result.state;
    const JSONLines::SplitResult split = JSONLines::split(data);
    std::vector<Prompt> prompts;
    std::map<std::string, Instant> latestByTurn;  // this call only
    std::optional<std::string> openKey = cursor.openTurnKey;

    for (const std::string& lineText : split.lines) {
        json line = json::parse(lineText, nullptr, false);
        if (line.is_discarded() || !line.is_object() || !text(line, "type")) {
            ++result.malformedLines;
            continue;
        }
        if (hasBrokenTime(line, "timestamp")) {
            ++result.malformedLines;
            continue;
        }
        const std::string type = *text(line, "type");
        static const json emptyPayload = json::object();
        const json* payloadMember = member(line, "payload");
        const json& payload = payloadMember && payloadMember->is_object() ? *payloadMember : emptyPayload;
        const std::optional<std::string> payloadType = text(payload, "type");
        const std::optional<Instant> lineTime = timestamp(line);

        const bool isCompletion = type == "event_msg" && payloadType == "task_complete";
        if (!isCompletion && openKey && lineTime) {
            auto [entry, inserted] = latestByTurn.try_emplace(*openKey, *lineTime);
            if (!inserted) entry->second = std::max(entry->second, *lineTime);
        }

        if (type == "session_meta") {
            // The payload's time only stands in for a missing line time; a bad one is absent.
            if (auto cwd = text(payload, "cwd")) cursor.cwd = std::move(cwd);
            if (auto id = text(payload, "session_id")) cursor.sessionID = std::move(id);
            else if (auto fallback = text(payload, "id")) cursor.sessionID = std::move(fallback);
            if (auto source = text(payload, "thread_source")) cursor.threadSource = std::move(source);
            std::optional<Instant> start = lineTime;
            if (!start) start = timestamp(payload);
            if (start) cursor.sessionStart = start;
        } else if (type == "turn_context") {
            if (auto cwd = text(payload, "cwd")) cursor.cwd = std::move(cwd);
        } else if (type == "response_item") {
            if (text(payload, "role") != "user") continue;
            if (!lineTime) {
                ++result.malformedLines;
                continue;
            }
            if (hasEnvironmentContextMetadata(payload)) {
                ++result.skippedContextLines;
                continue;
            }
            const json* content = member(payload, "content");
            std::optional<std::string> input = content ? inputText(*content) : std::nullopt;
            if (!input) continue;
            if (isInjectedContext(*input)) {
                ++result.skippedContextLines;
                continue;
            }
            if (cursor.isSubagentThread()) {
                ++result.skippedSubagentPrompts;
                continue;
            }
            prompts.push_back(makePrompt(*lineTime, *input, cursor, Source::responseItem));
        } else if (type == "event_msg") {
            if (payloadType == "task_started" || payloadType == "task_complete") {
                const char* timeField = payloadType == "task_started" ? "started_at" : "completed_at";
                if (hasNonFiniteNumber(payload, timeField)) {
                    ++result.malformedLines;
                    continue;
                }
                std::optional<Instant> at;
                if (const json* value = member(payload, timeField)) at = epoch(*value);
                if (!at) at = lineTime;
                if (!at) {
                    ++result.malformedLines;
                    continue;
                }
                const std::optional<std::string> turnID = text(payload, "turn_id");
                const std::string key = turnID.value_or("");
                if (payloadType == "task_started") {
                    if (cursor.sessionStart && secondsBetween(*at, *cursor.sessionStart) < -replayTolerance) {
                        ++result.replayedTurns;
                        continue;
                    }
                    openKey = key;
                    result.tasks.push_back(TaskSignal::started(turnID, *at, cursor.cwd));
                } else {
                    if (auto latest = latestByTurn.find(key); latest != latestByTurn.end()) {
                        result.tasks.push_back(TaskSignal::activity(turnID, latest->second));
                        latestByTurn.erase(latest);
                    }
                    if (openKey == key) openKey.reset();
                    result.tasks.push_back(TaskSignal::completed(turnID, *at, cursor.cwd));
                }
            } else if (payloadType == "user_message") {
                std::optional<std::string> message = text(payload, "message");
                if (!message || message->empty()) continue;
                if (!lineTime) {
                    ++result.malformedLines;
                    continue;
                }
                if (isInjectedContext(*message)) {
                    ++result.skippedContextLines;
                    continue;
                }
                if (cursor.isSubagentThread()) {
                    ++result.skippedSubagentPrompts;
                    continue;
                }
                prompts.push_back(makePrompt(*lineTime, *message, cursor, Source::userMessage));
            }
        }
    }

    if (openKey) {
        if (auto latest = latestByTurn.find(*openKey); latest != latestByTurn.end())
            result.tasks.push_back(TaskSignal::activity(
                openKey->empty() ? std::nullopt : std::optional<std::string>(*openKey), latest->second));
    }
    cursor.openTurnKey = openKey;
    cursor.offset += split.consumedBytes;

    prompts = dedupe(std::move(prompts));
    if (cursor.lastPrompt) {
        const PromptMark mark = *cursor.lastPrompt;
        std::erase_if(prompts, [&](const Prompt& prompt) {
            if (std::fabs(secondsBetween(prompt.ts, mark.ts)) > duplicateWindow) return false;
            return rawValue(prompt.source) != mark.source || digest(prompt.text) == mark.digest;
        });
    }
    if (!prompts.empty()) {
        const Prompt* latest = &prompts.front();
        for (const Prompt& prompt : prompts)
            if (prompt.ts > latest->ts) latest = &prompt;
        cursor.lastPrompt = PromptMark{latest->ts, std::string(rawValue(latest->source)), digest(latest->text)};
    }
    result.prompts = std::move(prompts);
    result.fileSize = static_cast<int64_t>(data.size());
    return result;
}

CodexSessionParser::Result CodexSessionParser::parse(const std::filesystem::path& fileURL, const State& state) {
    const JSONLines::ReadResult read = JSONLines::read(fileURL, state.offset);
    State start = state;
    start.offset = read.startOffset;
    Result result = parse(read.bytes, start);
    result.fileSize = read.fileSize;
    return result;
}

void to_json(nlohmann::json& json, const CodexSessionParser::PromptMark& mark) {
    json = nlohmann::json{{"ts", CodexSessionParser::referenceSeconds(mark.ts)},
                          {"source", mark.source},
                          {"digest", mark.digest}};
}

namespace {

Instant referenceTime(const json& value) {
    if (!value.is_number()) throw std::invalid_argument("a time is not a number");
    std::optional<Instant> instant = CodexSessionParser::instantFromReferenceSeconds(value.get<double>());
    if (!instant) throw std::invalid_argument("a time lies out of range");
    return *instant;
}

std::optional<std::string> optionalText(const json& object, const char* name) {
    const json* value = member(object, name);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw std::invalid_argument(std::string(name) + " is not a text");
    return value->get<std::string>();
}

}  // namespace

void from_json(const nlohmann::json& json, CodexSessionParser::PromptMark& mark) {
    if (!json.is_object()) throw std::invalid_argument("a prompt mark is not an object");
    mark.ts = referenceTime(json.at("ts"));
    mark.source = json.at("source").get<std::string>();
    mark.digest = json.at("digest").get<std::string>();
}

void to_json(nlohmann::json& json, const CodexSessionParser::State& state) {
    json = nlohmann::json::object();
    json["offset"] = state.offset;
    if (state.cwd) json["cwd"] = *state.cwd;
    if (state.sessionID) json["sessionID"] = *state.sessionID;
    if (state.threadSource) json["threadSource"] = *state.threadSource;
    if (state.sessionStart) json["sessionStart"] = CodexSessionParser::referenceSeconds(*state.sessionStart);
    if (state.openTurnKey) json["openTurnKey"] = *state.openTurnKey;
    if (state.lastPrompt) json["lastPrompt"] = *state.lastPrompt;
}

void from_json(const nlohmann::json& json, CodexSessionParser::State& state) {
    if (!json.is_object()) throw std::invalid_argument("a cursor is not an object");
    const nlohmann::json& offset = json.at("offset");
    if (!offset.is_number_integer()) throw std::invalid_argument("the offset is not an integer");
    CodexSessionParser::State decoded;
    decoded.offset = offset.get<int64_t>();
    decoded.cwd = optionalText(json, "cwd");
    decoded.sessionID = optionalText(json, "sessionID");
    decoded.threadSource = optionalText(json, "threadSource");
    if (const nlohmann::json* start = member(json, "sessionStart"); start && !start->is_null())
        decoded.sessionStart = referenceTime(*start);
    decoded.openTurnKey = optionalText(json, "openTurnKey");
    // Not through get<>(): clang 14 (the fuzzing build) takes the mark, a nested type with
    // member initialisers, for one that cannot be made from nothing.
    if (const nlohmann::json* mark = member(json, "lastPrompt"); mark && !mark->is_null()) {
        CodexSessionParser::PromptMark decodedMark{};
        from_json(*mark, decodedMark);
        decoded.lastPrompt = std::move(decodedMark);
    }
    state = std::move(decoded);
}

}  // namespace morrowlake
