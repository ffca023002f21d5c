#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Events/WindowEventDraft.hpp"

namespace morrowlake {

// What to do with one window sample: start a stretch, extend the current one, or nothing.
struct WindowDecision {
    enum class Kind { start, extend, none };

    Kind kind = Kind::none;
    std::optional<WindowEventDraft> draft;  // start
    std::string key;                        // extend
    int64_t lastTS = 0;                     // extend
    int64_t samples = 0;                    // extend

    static WindowDecision start(WindowEventDraft draft) { return {Kind::start, std::move(draft), {}, 0, 0}; }
    static WindowDecision extend(std::string key, int64_t lastTS, int64_t samples) {
        return {Kind::extend, std::nullopt, std::move(key), lastTS, samples};
    }
    static WindowDecision none() { return {}; }

    friend bool operator==(const WindowDecision&, const WindowDecision&) = default;
};

}  // namespace morrowlake
