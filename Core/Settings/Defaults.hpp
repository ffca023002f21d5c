#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace morrowlake {

// The built-in constants and default lists every subsystem reads its own values from.
struct Defaults {
    static constexpr int64_t maxTitleLength = 200;
    static constexpr int64_t maxPromptLength = 1000;
    static constexpr int64_t maxPayloadBytes = 2048;
    static constexpr int64_t maxEvidenceLength = 160;

    static constexpr double windowCollapseMaxGapSeconds = 120;
    static constexpr int64_t redactionWindowDays = 14;

    struct ClosedRange {
        double lowerBound;
        double upperBound;
        bool contains(double value) const { return value >= lowerBound && value <= upperBound; }
        double clamp(double value) const;
    };
    static constexpr double windowPollSeconds = 20;
    static constexpr ClosedRange windowPollRange{10, 60};

    static constexpr int64_t rawRetentionDays = 14;
    static constexpr int64_t maxFilesPerBucket = 24;

    // An open agent work interval ends this long after its last activity; open ones are
    // swept this often.
    static constexpr double agentWorkTimeoutSeconds = 1800;
    static constexpr double agentWorkSweepSeconds = 300;

    static constexpr const char* accentHex = "#C8963E";

    static const std::vector<std::string>& ignoredBundleIDs();
    static const std::vector<std::string>& ignoredDomains();
    static const std::vector<std::string>& ignoredTitleKeywords();

    // The built-in ignore classes new settings start with. The diagnostic counts and
    // the "is default" test compare against these exact texts; settings saved earlier
    // keep the lists they were saved with until the user resets them.
    static const std::vector<std::string>& ignoredPaths();
    static const std::vector<std::string>& ignoredDirectoryNames();
    static const std::vector<std::string>& ignoredFileNames();

    // Name endings of document packages, lower-case.
    static const std::set<std::string>& documentPackageSuffixes();
};

}  // namespace morrowlake
