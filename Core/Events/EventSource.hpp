#pragma once

namespace morrowlake {

// Source strings not tied to one context kind.
struct EventSource {
    static constexpr const char* session = "session";
    static constexpr const char* fsevents = "fsevents";
    static constexpr const char* claude = "claude";
    static constexpr const char* codex = "codex";
};

}  // namespace morrowlake
