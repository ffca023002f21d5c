#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Events/PayloadEncodingError.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

// Text limits counted in characters as the user perceives them (grapheme
// clusters), and the one encoder of every event payload.
struct Trim {
    static constexpr int64_t maxTitleLength = Defaults::maxTitleLength;
    static constexpr int64_t maxPromptLength = Defaults::maxPromptLength;
    static constexpr int64_t maxEvidenceLength = Defaults::maxEvidenceLength;
    static constexpr int64_t maxPayloadBytes = Defaults::maxPayloadBytes;

    static std::string title(std::string_view text) { return clamp(text, maxTitleLength); }
    static std::string prompt(std::string_view text) { return clamp(text, maxPromptLength); }
    static std::string evidence(std::string_view text) { return clamp(text, maxEvidenceLength); }
    // The first `limit` characters, or the text unchanged when it has no more.
    static std::string clamp(std::string_view text, int64_t limit);

    static size_t characterCount(std::string_view text);
    // The longest prefix of whole characters that takes at most `maxBytes` UTF-8 bytes.
    static std::string_view prefixFittingBytes(std::string_view text, size_t maxBytes);

    // Compact JSON with sorted keys and "/" unescaped, at most 2048 bytes: an
    // over-long object has its longest texts cut first. Throws PayloadEncodingError.
    template <class Payload>
    static std::string payloadJSON(const Payload& payload) {
        nlohmann::json json;
        try {
            json = payload;
        } catch (const std::exception& error) {
            throw PayloadEncodingError(error.what());
        }
        return payloadJSON(json);
    }
    static std::string payloadJSON(const nlohmann::json& json);

    // The stored-JSON form of a value: compact, sorted keys, invalid UTF-8 replaced.
    static std::string compactJSON(const nlohmann::json& json);
};

}  // namespace morrowlake
