#pragma once

#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// Why the hook installer would not or could not change the Claude Code settings; what() is
// the message shown to the user.
class ClaudeHookError : public MorrowlakeError {
public:
    enum class Case { malformedSettings, writeFailed, appNotInstalled };

    static ClaudeHookError malformedSettings(const std::string& detail);
    static ClaudeHookError writeFailed(const std::string& detail);
    // `place` names where the program runs from ("the Downloads folder", …).
    static ClaudeHookError appNotInstalled(const std::string& place);

    Case errorCase() const { return case_; }
    const std::string& detail() const { return detail_; }

private:
    ClaudeHookError(Case errorCase, std::string detail, const std::string& message);

    Case case_;
    std::string detail_;
};

}  // namespace morrowlake
