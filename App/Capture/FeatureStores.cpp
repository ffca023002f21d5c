#include "App/Capture/FeatureStores.hpp"

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlacesStore.hpp"

namespace morrowlake {

FeatureStores::FeatureStores(std::shared_ptr<Database> database, std::shared_ptr<EventStore> events)
    : database(database),
      days(std::make_shared<DayStore>(database, SystemClock::shared())),
      events(std::move(events)),
      changes(std::make_shared<ChangeStore>(database, Calendar::current())),
      agentWork(std::make_shared<AgentWorkStore>(database, Calendar::current())),
      dayPlaces(std::make_shared<DayPlacesStore>(database, SystemClock::shared())) {}

}  // namespace morrowlake
