#include "Core/Agents/AgentTool.hpp"

namespace morrowlake {

std::optional<AgentTool> AgentTool::fromRawValue(std::string_view raw) {
    for (AgentTool tool : allCases())
        if (tool.rawValue() == raw) return tool;
    return std::nullopt;
}

const std::array<AgentTool, 2>& AgentTool::allCases() {
    static const std::array<AgentTool, 2> cases{AgentTool::claude, AgentTool::codex};
    return cases;
}

std::string_view AgentTool::rawValue() const {
    switch (value) {
        case claude: return "claude";
        case codex: return "codex";
    }
    return "claude";
}

std::string_view AgentTool::displayName() const {
    switch (value) {
        case claude: return "Claude Code";
        case codex: return "Codex";
    }
    return "Claude Code";
}

}  // namespace morrowlake
