#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morrowlake {

// What one retroactive redaction changed, and the sentence shown for it.
struct RedactionResult {
    static constexpr const char* failureSentence = "Could not finish removing recorded history.";

    int64_t windowEvents = 0;  // window rows blanked
    int64_t fileEvents = 0;    // file rows plus change rows deleted
    std::optional<std::string> failure;

    int64_t total() const { return windowEvents + fileEvents; }
    bool isEmpty() const { return total() == 0; }
    bool succeeded() const { return !failure.has_value(); }
    std::string summary() const;

    friend bool operator==(const RedactionResult&, const RedactionResult&) = default;
};

}  // namespace morrowlake
