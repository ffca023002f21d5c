#pragma once

#include <filesystem>

// Whether ALSA has a capture substream running, from /proc/asound. Plain Linux, nothing of ours.
namespace morrowlake::platform::proc {

inline constexpr const char* defaultAsoundRoot = "/proc/asound";

// True when any card*/pcm*c/sub*/status under `root` says "state: RUNNING". A missing or
// unreadable tree counts as nothing running.
bool captureRunning(const std::filesystem::path& root = defaultAsoundRoot);

}  // namespace morrowlake::platform::proc
