#include "Core/Agents/Claude/ClaudeInboxParser.hpp"

#include <charconv>
#include <cmath>

#include "Core/Foundation/JSONLines.hpp"

namespace morrowlake {

using nlohmann::json;

namespace {

// Unicode white space and line ends (categories Zs, Zl, Zp and the C0/C1 line controls).
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Whether anything but white space is left; the text is valid UTF-8 (the JSON reader checked).
bool hasVisibleText(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t c = lead;
        size_t length = 1;
        if (lead >= 0xF0) {
            c = lead & 0x07;
            length = 4;
        } else if (lead >= 0xE0) {
            c = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            c = lead & 0x1F;
            length = 2;
        }
        for (size_t k = 1; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!isWhiteSpace(c)) return true;
        i += length;
    }
    return false;
}

std::optional<std::string> stringValue(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The whole text as a finite decimal number; no white space, no "nan" or "inf".
std::optional<double> decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

constexpr double maximumSeconds = 9.2e9;

}  // namespace

std::vector<ClaudePrompt> ClaudeInboxParser::Result::prompts() const {
    std::vector<ClaudePrompt> result;
    for (const ClaudeHookEvent& event : events) {
        if (event.kind() == ClaudeHookEvent::Kind::userPromptSubmit) {
            result.push_back(ClaudePrompt{event.ts, event.sessionID, event.cwd, event.hookEventName});
        }
    }
    return result;
}

std::optional<ClaudeHookEvent> ClaudeInboxParser::makeEvent(const json& line) {
    auto event = line.find("event");
    if (event == line.end() || !event->is_object()) return std::nullopt;

    auto tsValue = line.find("ts");
    if (tsValue == line.end()) return std::nullopt;
    std::optional<double> seconds;
    if (tsValue->is_number()) {
        seconds = tsValue->get<double>();
    } else if (tsValue->is_string()) {
        seconds = decimal(tsValue->get_ref<const std::string&>());
    }
    // Beyond what an instant can hold (about ±292 years around 1970) the line is malformed.
    if (!seconds || std::fabs(*seconds) > maximumSeconds) return std::nullopt;

    const std::optional<std::string> prompt = stringValue(*event, "prompt");
    const bool carriesPrompt = prompt && hasVisibleText(*prompt);
    std::optional<std::string> hookEventName = stringValue(*event, "hook_event_name");
    if (!carriesPrompt && !hookEventName) return std::nullopt;

    ClaudeHookEvent result;
    result.ts = instantFromUnixSeconds(*seconds);
    result.sessionID = stringValue(*event, "session_id");
    result.cwd = stringValue(*event, "cwd");
    result.carriesPrompt = carriesPrompt;
    result.hookEventName = std::move(hookEventName);
    result.reason = stringValue(*event, "reason");
    return result;
}

ClaudeInboxParser::Result ClaudeInboxParser::parse(std::string_view data) {
    const JSONLines::SplitResult split = JSONLines::split(data);
    Result result;
    result.consumedBytes = split.consumedBytes;
    for (const std::string& line : split.lines) {
        std::optional<ClaudeHookEvent> event;
        try {
            const json decoded = json::parse(line);
            if (decoded.is_object()) event = makeEvent(decoded);
        } catch (const json::exception&) {
        }
        if (event) {
            result.events.push_back(std::move(*event));
        } else {
            ++result.malformedLines;
        }
    }
    return result;
}

ClaudeInboxParser::FileResult ClaudeInboxParser::parse(const std::filesystem::path& fileURL, int64_t from) {
    const JSONLines::ReadResult read = JSONLines::read(fileURL, from);
    FileResult file;
    file.result = parse(read.bytes);
    file.newOffset = read.startOffset + file.result.consumedBytes;
    file.fileSize = read.fileSize;
    return file;
}

}  // namespace morrowlake
