#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The inhibitor locks logind holds (ListInhibitors over the system bus). Plain Linux, nothing of ours.
namespace morrowlake::platform::logind {

// One lock: what it inhibits ("sleep:idle:…", colon-separated), who took it and why (valid
// UTF-8), its mode ("block" or "delay") and the taker's user and process ids. logind keeps no
// time for it.
struct Inhibitor {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
    uint32_t uid = 0;
    uint32_t pid = 0;

    bool operator==(const Inhibitor&) const = default;
    auto operator<=>(const Inhibitor&) const = default;
};

struct InhibitorList {
    std::vector<Inhibitor> inhibitors;     // in logind's order
    std::optional<std::string> failure;    // a sentence when logind could not be asked
};

InhibitorList listInhibitors();

// Whether a colon-separated `what` names `lock` ("idle", "sleep", …).
bool inhibits(const std::string& what, const std::string& lock);

}  // namespace morrowlake::platform::logind
