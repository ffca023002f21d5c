#include "App/Capture/FeatureStores.hpp"

#include <gtest/gtest.h>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"

namespace morrowlake {
namespace {

TEST(FeatureStoresTest, EachBundleHasItsOwnStoresOverTheSharedDatabase) {
    auto database = Database::openInMemory();
    auto events = std::make_shared<EventStore>(database, SystemClock::shared(), Calendar::current());
    FeatureStores first(database, events);
    FeatureStores second(database, events);
    EXPECT_EQ(first.database, database);
    EXPECT_EQ(first.events, events);
    for (const FeatureStores* stores : {&first, &second}) {
        EXPECT_TRUE(stores->days && stores->changes && stores->agentWork && stores->dayPlaces);
    }
    EXPECT_NE(first.days, second.days);
    EXPECT_NE(first.changes, second.changes);
}

}  // namespace
}  // namespace morrowlake
