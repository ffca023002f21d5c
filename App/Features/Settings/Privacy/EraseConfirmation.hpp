#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Core/Agents/Claude/ClaudeHookStatus.hpp"
#include "Core/Maintenance/EraseEverything.hpp"

namespace morrowlake {

// The message of the "Erase everything" confirmation: every item on disk, the hook entries in
// the Claude Code settings in any form, the keyring token, and where it all lives; or that
// nothing is stored yet. The texts are the first system's; the view shows them through the
// wording table.
struct EraseConfirmation {
    EraseConfirmation() = delete;

    static constexpr const char* title = "Erase everything Morrowlake has stored?";
    static constexpr const char* nothingStored = "There is nothing stored yet.";
    static constexpr const char* tokenLine = "· The local API token in your login keyring, and the record of what was read";

    struct Inputs {
        std::vector<EraseEverything::Item> items;
        ClaudeHookStatus hook;
        bool hasToken = false;
        std::filesystem::path container;
        std::filesystem::path claudeSettings;
        std::string home;
    };

    static std::string description(const Inputs& inputs);
};

}  // namespace morrowlake
