#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Diagnostics/DiagnosticScrubber.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// A short summary of one recent crash of our programs. Linux keeps crash reports as
// systemd-coredump journal entries: one entry is one report, its MESSAGE holding the
// crashed thread's stack and the modules with their build ids.
struct CrashReportSummary {
    struct Frame {
        std::string image = "???";
        int64_t offset = 0;
        std::optional<std::string> symbol;
        std::optional<int64_t> symbolOffset;

        bool operator==(const Frame&) const = default;
    };
    struct Image {
        std::string name = "???";
        std::string uuid;  // the build id
        int64_t base = 0;

        bool operator==(const Image&) const = default;
    };

    static constexpr size_t maxFrames = 24;
    static constexpr size_t maxMessages = 4;
    // systemd-coredump's message id of a dumped core.
    static constexpr const char* coredumpMessageID = "fc2e22bc6ee647b6b90729ab34a250b1";

    std::string timestamp;
    std::string appVersion;
    std::string build;
    std::string osVersion;
    std::optional<std::string> exception;
    std::optional<std::string> termination;
    std::vector<std::string> messages;
    std::optional<std::string> thread;
    std::vector<Frame> frames;
    std::vector<Image> images;

    bool operator==(const CrashReportSummary&) const = default;

    // One coredump entry: its journal fields by name.
    using Entry = std::map<std::string, std::string>;
    // The entries of dumped cores of this user from `since` on; false when none can be read.
    using Source = std::function<bool(Instant since, const std::function<void(Entry&&)>& onEntry)>;
    static Source journal();

    // Whether this system hands core dumps to systemd-coredump (kernel.core_pattern).
    static bool isAvailable();
    static bool isAvailable(const std::string& corePattern);

    // The newest `limit` crashes of the named programs since `since`, newest first. Never fails.
    static std::vector<CrashReportSummary> recent(const std::vector<std::string>& processNames, Instant since,
                                                  int64_t limit, const DiagnosticScrubber& scrubber,
                                                  const Source& source = journal(),
                                                  const Calendar& calendar = Calendar::current());
    // One entry; none when it is not a dumped core of a program.
    static std::optional<CrashReportSummary> parse(const Entry& entry, const DiagnosticScrubber& scrubber,
                                                   const Calendar& calendar = Calendar::current());

    std::vector<std::string> lines() const;
};

}  // namespace morrowlake
