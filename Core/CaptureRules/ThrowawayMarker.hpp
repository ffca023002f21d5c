#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace morrowlake {

// The marker file that makes a folder and everything inside it throwaway.
struct ThrowawayMarker {
    static constexpr const char* fileName = ".morrowlake-throwaway";

    // True when an entry named ".morrowlake-throwaway" exists inside the folder.
    static bool isMarked(const std::filesystem::path& directory);

    // Creates the folder if needed (a failure is ignored); an unmarked folder is marked
    // when it is empty, or when `isTemporary` answers true for its path. Answers whether
    // the folder is marked afterwards.
    static bool markContainer(const std::filesystem::path& directory,
                              const std::function<bool(const std::string&)>& isTemporary);
};

}  // namespace morrowlake
