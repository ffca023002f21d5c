#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morrowlake {

// What the launch sweep dropped: rows of watched folders that are gone and of transient
// directories, and the days whose derived records were rebuilt afterwards.
struct ArtifactSweep {
    std::vector<std::string> vanishedRoots;  // ascending
    int64_t vanishedRows = 0;
    std::vector<std::string> transientDirectories;  // ascending
    int64_t transientRows = 0;
    std::vector<std::string> rebuiltStatsDays;
    std::vector<std::string> rebuiltPlacesDays;

    bool isEmpty() const { return vanishedRoots.empty() && transientDirectories.empty(); }
    // Pieces joined with " · "; "nothing to sweep" only when no earlier piece was added. Rebuilt
    // statistics days are not shown.
    std::string summary() const;

    friend bool operator==(const ArtifactSweep&, const ArtifactSweep&) = default;
};

}  // namespace morrowlake
