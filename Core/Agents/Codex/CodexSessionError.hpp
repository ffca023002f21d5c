#pragma once

#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A Codex session cursor that cannot be used: its stored text does not decode, or it cannot
// be encoded. Carries the collector-state key.
class CodexSessionError : public MorrowlakeError {
public:
    enum class Case { undecodableCursor, unencodableCursor };

    static CodexSessionError undecodableCursor(const std::string& key);
    static CodexSessionError unencodableCursor(const std::string& key);

    Case errorCase() const { return case_; }
    const std::string& key() const { return key_; }

private:
    CodexSessionError(Case errorCase, std::string key, const std::string& message);

    Case case_;
    std::string key_;
};

}  // namespace morrowlake
