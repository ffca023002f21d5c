#include "Core/Agents/Codex/CodexSessionError.hpp"

#include <utility>

namespace morrowlake {

CodexSessionError::CodexSessionError(Case errorCase, std::string key, const std::string& message)
    : MorrowlakeError(message), case_(errorCase), key_(std::move(key)) {}

CodexSessionError CodexSessionError::undecodableCursor(const std::string& key) {
    return CodexSessionError(Case::undecodableCursor, key, "The saved read position of a Codex session is damaged.");
}

CodexSessionError CodexSessionError::unencodableCursor(const std::string& key) {
    return CodexSessionError(Case::unencodableCursor, key, "The read position of a Codex session could not be saved.");
}

}  // namespace morrowlake
