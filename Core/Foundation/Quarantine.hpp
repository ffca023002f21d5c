#pragma once

#include <filesystem>

namespace morrowlake {

struct Quarantine {
    // A no-op on Linux: the system sets no quarantine attribute ("com.apple.quarantine") on
    // downloaded files, so there is nothing to remove from the item or below it.
    static void remove(const std::filesystem::path& from) noexcept { (void)from; }
};

}  // namespace morrowlake
