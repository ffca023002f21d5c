#include "Core/Agents/AgentImport.hpp"

#include "Core/Events/CaptureExclusions.hpp"

namespace morrowlake {

AgentImport AgentImport::excluding(const CaptureExclusions& exclusions) const {
    if (exclusions.windows.empty()) return *this;
    AgentImport out;
    out.checkpoints = checkpoints;
    for (const Event& prompt : prompts) {
        if (!exclusions.contains(prompt.ts)) out.prompts.push_back(prompt);
    }
    for (const Action& action : actions) {
        if (!exclusions.contains(action.at())) out.actions.push_back(action);
    }
    return out;
}

}  // namespace morrowlake
