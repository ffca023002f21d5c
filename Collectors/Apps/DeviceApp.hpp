#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "Core/Foundation/HashCombine.hpp"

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
        return morrowlake::hashCombine(std::hash<std::string>{}(app.bundleID), std::hash<std::string>{}(app.name));
    }
};
