#pragma once

#include <memory>

namespace morrowlake {

class AgentWorkStore;
class ChangeStore;
class Database;
class DayPlacesStore;
class DayStore;
class EventStore;

// The stores the activity window and the popover read, made afresh over the shared database
// and the model's event store.
struct FeatureStores {
    FeatureStores(std::shared_ptr<Database> database, std::shared_ptr<EventStore> events);

    std::shared_ptr<Database> database;
    std::shared_ptr<DayStore> days;
    std::shared_ptr<EventStore> events;
    std::shared_ptr<ChangeStore> changes;
    std::shared_ptr<AgentWorkStore> agentWork;
    std::shared_ptr<DayPlacesStore> dayPlaces;
};

}  // namespace morrowlake
