#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "Core/Events/Event.hpp"
#include "Core/Events/WindowPayload.hpp"

namespace morrowlake {

// Window payloads decoded once per payload text. A day's builders share one, so a text is
// parsed once per build, and today's builds hand theirs on, so a row seen at the last build is
// not parsed again. Keyed by the text itself: a row changed in place is a new text.
class WindowPayloads {
public:
    // What Event::decodePayload<WindowPayload> gives the event; valid while this lives.
    const std::optional<WindowPayload>& of(const Event& event);

    // The memo for the next build: what this one decoded, kept for the texts it meets again
    // (the others are dropped when that one is handed on in turn).
    WindowPayloads handedOn() &&;

    // Heap bytes held, as DayResult::approximateBytes counts them.
    size_t approximateBytes() const;

private:
    using Map = std::unordered_map<std::string, std::optional<WindowPayload>>;
    Map decoded_;  // met by this build
    Map earlier_;  // decoded by the build before, not met yet
};

}  // namespace morrowlake
