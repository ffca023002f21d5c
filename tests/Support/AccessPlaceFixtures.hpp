#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Core/Agents/AgentWork.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Support/AccessFixtures.hpp"

namespace morrowlake::testing {

// The raw rows and stored records the place queries read, written through their own stores
// into an AccessFixture's database.
struct AccessPlaceRows {
    AccessFixture& fixture;

    void change(const std::string& root, const std::string& path, int64_t ts, int64_t here, int64_t away = 0,
                int64_t agent = 0, ChangeFlags flags = ChangeFlags()) const {
        ChangeStore(fixture.database, fixture.calendar).record(root, path, ts, false, here, away, agent, flags);
    }
    // One active span, as the presence collector leaves it.
    void active(int64_t start, int64_t end) const {
        EventStore store(fixture.database, fixture.clock, fixture.calendar);
        store.recordSession(SessionMarker::activeStart, "launch", Instant(std::chrono::seconds(start)));
        store.recordSession(SessionMarker::activeEnd, "idle", Instant(std::chrono::seconds(end)));
    }
    void window(const std::string& app, int64_t ts, int64_t lastTs, std::optional<std::string> url = std::nullopt) const {
        nlohmann::json payload{{"app", app}, {"title", app + " window"}};
        if (url) payload["url"] = *url;
        EventStore(fixture.database, fixture.clock, fixture.calendar)
            .insert(Event{std::nullopt, ts, EventKind::window, "org.example." + app, std::nullopt, payload.dump(),
                          lastTs, 1});
    }
    void work(const std::string& workdir, int64_t start, int64_t end) const {
        AgentWorkStore(fixture.database, fixture.calendar)
            .record(AgentWork(std::nullopt, "claude", workdir, "s1", start, end, end, 1));
    }
    void store(const DayPlaces& record) const {
        DayPlacesStore(fixture.database, fixture.clock).store(record, record.date);
    }
};

}  // namespace morrowlake::testing
