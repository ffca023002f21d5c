#pragma once

// The folder panel of a test: answers the folders it is given, counts its openings, and records
// and answers each warning before a costly folder is watched.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "App/Startup/Permissions.hpp"

namespace morrowlake::testing {

class FakeFolderChooser final : public FolderChooser {
public:
    std::vector<std::filesystem::path> chooseFolders(const std::filesystem::path&, const std::string& button,
                                                     const std::string& message) override {
        ++openings;
        lastButton = button;
        lastMessage = message;
        return answer;
    }
    bool confirmWatching(const std::filesystem::path& folder, const std::string& warning) override {
        asked.emplace_back(folder, warning);
        return confirms;
    }
    std::vector<std::filesystem::path> answer;
    std::vector<std::pair<std::filesystem::path, std::string>> asked;
    bool confirms = false;
    int openings = 0;
    std::string lastButton;
    std::string lastMessage;
};

}  // namespace morrowlake::testing
