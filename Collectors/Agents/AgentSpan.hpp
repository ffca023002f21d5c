#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morrowlake {

// An open agent work interval as file capture sees it.
struct AgentSpan {
    std::string tool;
    std::string workdir;
    int64_t start = 0;  // Unix seconds

    // Whether the path is the working folder or lies below it; never for an empty folder.
    bool covers(std::string_view path) const;

    friend bool operator==(const AgentSpan&, const AgentSpan&) = default;
};

}  // namespace morrowlake
