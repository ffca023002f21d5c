#include "Core/Events/Event.hpp"

#include "Core/Database/Row.hpp"
#include "Core/Events/EventDecodingError.hpp"

namespace morrowlake {

Event Event::fromRow(const Row& row) {
    Event event;
    std::string kind = row.get<std::string>("kind");
    std::optional<EventKind> decoded = EventKind::fromRawValue(kind);
    if (!decoded) throw EventDecodingError(std::move(kind));
    event.kind = *decoded;
    event.id = row.optional<int64_t>("id");
    event.ts = row.get<int64_t>("ts");
    event.source = row.get<std::string>("source");
    event.key = row.optional<std::string>("key");
    event.payload = row.optional<std::string>("payload");
    event.lastTs = row.optional<int64_t>("last_ts");
    event.samples = row.optional<int64_t>("samples");
    return event;
}

DatabaseArguments Event::insertArguments() const {
    return {ts, kind.rawValue(), source, key, payload, lastTs, samples};
}

}  // namespace morrowlake
