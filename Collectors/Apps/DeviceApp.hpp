#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace morrowlake {

// The application a microphone, camera, power or window observation is credited to.
struct DeviceApp {
    std::string bundleID;  // one stable identifier per program
    std::string name;      // what the user calls it

    bool operator==(const DeviceApp&) const = default;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::DeviceApp> {
    std::size_t operator()(const morrowlake::DeviceApp& app) const noexcept {
        std::size_t a = std::hash<std::string>{}(app.bundleID);
        std::size_t b = std::hash<std::string>{}(app.name);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
