#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Which processes hold a video device (/dev/video*) open, from /proc/<pid>/fd. Only the user's
// own processes can be looked into, which is all a camera user can be. Plain Linux, nothing of ours.
namespace morrowlake::platform::proc {

// The ids of the processes under `root` with at least one descriptor on /dev/video<N>, ascending.
std::vector<int32_t> videoDeviceHolders(const std::filesystem::path& root = "/proc");
// The same question, stopping at the first holder.
bool anyVideoDeviceHeld(const std::filesystem::path& root = "/proc");
// Whether `dev` holds a video<N> node at all: without one, no process can hold a camera, and
// the walk through every process's descriptors can be left out.
bool anyVideoDevice(const std::filesystem::path& dev = "/dev");

}  // namespace morrowlake::platform::proc
