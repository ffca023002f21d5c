#include "Collectors/Power/InhibitorSightings.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using platform::logind::Inhibitor;

TEST(InhibitorSightingsTest, ALockKeepsItsFirstSightingUntilItIsGone) {
    const Inhibitor video{"idle", "Firefox", "Playing video", "block", 1000, 4242};
    const Inhibitor backup{"sleep", "Backups", "Backing up", "block", 1000, 5151};
    const Inhibitor videoAgain{"idle", "Firefox", "Playing video", "block", 1000, 4343};  // a new process

    InhibitorSightings sightings;
    EXPECT_EQ(sightings.stamp({video}, 100), (std::vector<int64_t>{100}));
    EXPECT_EQ(sightings.stamp({backup, video}, 130), (std::vector<int64_t>{130, 100}));
    EXPECT_EQ(sightings.stamp({backup, video, videoAgain}, 160), (std::vector<int64_t>{130, 100, 160}));
    // Released and taken again: new.
    EXPECT_EQ(sightings.stamp({backup}, 190), (std::vector<int64_t>{130}));
    EXPECT_EQ(sightings.stamp({video, backup}, 220), (std::vector<int64_t>{220, 130}));
    EXPECT_EQ(sightings.count(), 2u);
    EXPECT_TRUE(sightings.stamp({}, 250).empty());
    EXPECT_EQ(sightings.count(), 0u);
}

}  // namespace
}  // namespace morrowlake
