#include "Core/Events/WindowPayloads.hpp"

#include <utility>

#include "Core/Foundation/HeapBytes.hpp"

namespace morrowlake {

const std::optional<WindowPayload>& WindowPayloads::of(const Event& event) {
    static const std::optional<WindowPayload> none;
    if (!event.payload) return none;
    if (auto found = decoded_.find(*event.payload); found != decoded_.end()) return found->second;
    if (Map::node_type node = earlier_.extract(*event.payload)) return decoded_.insert(std::move(node)).position->second;
    return decoded_.emplace(*event.payload, event.decodePayload<WindowPayload>()).first->second;
}

WindowPayloads WindowPayloads::handedOn() && {
    WindowPayloads next;
    next.earlier_ = std::move(decoded_);
    return next;
}

size_t WindowPayloads::approximateBytes() const {
    // A node's own bookkeeping besides its value, its bucket's share included.
    constexpr size_t nodeOverhead = 48;
    size_t bytes = 0;
    for (const Map* map : {&decoded_, &earlier_}) {
        for (const auto& [text, payload] : *map) {
            bytes += nodeOverhead + sizeof(Map::value_type) + heapBytes(text);
            if (!payload) continue;
            bytes += heapBytes(payload->app) + heapBytes(payload->title);
            if (payload->document) bytes += heapBytes(*payload->document);
            if (payload->url) bytes += heapBytes(*payload->url);
        }
    }
    return bytes;
}

}  // namespace morrowlake
