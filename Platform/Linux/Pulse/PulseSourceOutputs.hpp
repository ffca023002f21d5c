#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The recording streams (source outputs) of the sound server, PulseAudio or PipeWire's pulse
// server, read through libpulse. Plain Linux, nothing of ours.
namespace morrowlake::platform::pulse {

struct SourceOutput {
    uint32_t index = 0;
    uint32_t source = 0;
    bool corked = false;                   // a paused stream records nothing
    bool fromMonitor = false;              // it records a sink's monitor (what is played), not an input
    std::optional<int32_t> processID;      // "application.process.id"
    std::optional<std::string> applicationName;    // "application.name", valid UTF-8
    std::optional<std::string> processBinary;      // "application.process.binary", valid UTF-8

    bool operator==(const SourceOutput&) const = default;
};

struct SourceOutputList {
    std::vector<SourceOutput> outputs;     // in the server's order
    std::optional<std::string> failure;    // why the server could not be asked; none when it answered
};

// Connects without spawning a server, lists the source outputs and the sources they record from,
// and disconnects. Never waits longer than `timeoutMilliseconds` in all.
SourceOutputList readSourceOutputs(int timeoutMilliseconds = 2000);

}  // namespace morrowlake::platform::pulse
