#include "App/Features/Settings/Privacy/EraseConfirmation.hpp"

#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

std::string EraseConfirmation::description(const Inputs& inputs) {
    std::vector<std::string> lines;
    for (const EraseEverything::Item& item : inputs.items) lines.push_back("· " + item.label);
    std::vector<std::string> exceptions;
    // A hook found only in part, or pointing at another script, is still there to remove.
    if (inputs.hook.isInstalled()) {
        std::string events;
        for (const char* key : ClaudeHookInstaller::hookEventKeys) {
            if (!events.empty()) events += ", ";
            events += key;
        }
        lines.push_back("· The Claude Code hook entries (" + events + ") in " +
                        OnboardingSteps::abbreviatingHome(inputs.claudeSettings.string(), inputs.home));
        exceptions.emplace_back("the hook entries");
    }
    if (inputs.hasToken) {
        lines.emplace_back(tokenLine);
        exceptions.emplace_back("the keyring token");
    }
    if (lines.empty()) return nothingStored;

    std::string closing = "Everything is inside " + inputs.container.string();
    if (!exceptions.empty()) {
        closing += ", except " + exceptions.front();
        for (std::size_t index = 1; index < exceptions.size(); ++index) closing += " and " + exceptions[index];
    }
    closing += ".";
    lines.emplace_back();
    lines.push_back(std::move(closing));

    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) text += "\n";
        text += lines[index];
    }
    return text;
}

}  // namespace morrowlake
