#include "Platform/Linux/Thermal/ThermalZones.hpp"

#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <map>

namespace morrowlake {
namespace {

using platform::thermal::ThermalLevel;

// A zone folder as the kernel lays it out: temp and numbered trip points in millidegrees.
void writeZone(const testing::TemporaryDirectory& root, const std::string& name, const std::string& temp,
               const std::map<int, std::pair<std::string, std::string>>& trips) {
    std::filesystem::create_directories(root / name);
    if (!temp.empty()) testing::writeFile(root / name / "temp", temp + "\n");
    for (const auto& [index, trip] : trips) {
        auto prefix = "trip_point_" + std::to_string(index) + "_";
        testing::writeFile(root / name / (prefix + "type"), trip.first + "\n");
        testing::writeFile(root / name / (prefix + "temp"), trip.second + "\n");
    }
}

const std::map<int, std::pair<std::string, std::string>> laptopTrips = {
    {0, {"active", "60000"}}, {1, {"passive", "85000"}}, {2, {"hot", "95000"}}, {3, {"critical", "105000"}}};

TEST(ThermalZonesTest, LevelFollowsTheHighestTripReached) {
    struct Case {
        const char* temp;
        ThermalLevel expected;
    } cases[] = {
        {"45000", ThermalLevel::nominal}, {"60000", ThermalLevel::fair},      {"84999", ThermalLevel::fair},
        {"85000", ThermalLevel::serious}, {"96000", ThermalLevel::serious},   {"105000", ThermalLevel::critical},
        {"", ThermalLevel::nominal},      {"garbage", ThermalLevel::nominal},
    };
    for (const auto& c : cases) {
        testing::TemporaryDirectory root;
        writeZone(root, "thermal_zone0", c.temp, laptopTrips);
        EXPECT_EQ(platform::thermal::currentLevel(root.path()), c.expected) << "temp " << c.temp;
    }
}

TEST(ThermalZonesTest, HottestZoneDecidesAndOtherEntriesAreIgnored) {
    testing::TemporaryDirectory root;
    writeZone(root, "thermal_zone0", "40000", laptopTrips);
    writeZone(root, "thermal_zone1", "90000", {{0, {"passive", "88000"}}});
    // Unused firmware trips sit at 0; a cooling device folder is no zone.
    writeZone(root, "thermal_zone2", "30000", {{0, {"critical", "0"}}});
    std::filesystem::create_directories(root / "cooling_device0");

    auto zones = platform::thermal::readZones(root.path());
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[1].name, "thermal_zone1");
    EXPECT_EQ(zones[1].milliCelsius, 90000);
    EXPECT_EQ(zones[0].trips.size(), 4u);
    EXPECT_EQ(platform::thermal::levelOf(zones[2]), ThermalLevel::nominal);
    EXPECT_EQ(platform::thermal::currentLevel(root.path()), ThermalLevel::serious);
}

TEST(ThermalZonesTest, MissingRootIsNominal) {
    testing::TemporaryDirectory root;
    EXPECT_TRUE(platform::thermal::readZones(root / "absent").empty());
    EXPECT_EQ(platform::thermal::currentLevel(root / "absent"), ThermalLevel::nominal);
}

}  // namespace
}  // namespace morrowlake
