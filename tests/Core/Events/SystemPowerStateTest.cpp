#include "Core/Events/SystemPowerState.hpp"

#include <gtest/gtest.h>

#include <map>

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

namespace {

using Attributes = std::map<std::string, std::string>;

// A /sys/class/power_supply tree: supply name → attribute → value.
void makeTree(const std::filesystem::path& root, const std::map<std::string, Attributes>& supplies) {
    std::filesystem::create_directories(root);
    for (const auto& [name, attributes] : supplies) {
        std::filesystem::create_directories(root / name);
        for (const auto& [attribute, value] : attributes) writeFile(root / name / attribute, value + "\n");
    }
}

}  // namespace

TEST(SystemPowerStateTest, ReadsFixtureTrees) {
    const Attributes mains{{"type", "Mains"}, {"online", "1"}};
    const Attributes mouse{{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "10"}};
    struct Case {
        const char* name;
        std::map<std::string, Attributes> tree;
        PowerState expected;
    };
    const Case cases[] = {
        {"no supplies at all", {}, PowerState::mains},
        {"desktop with a wireless mouse", {{"AC", mains}, {"hidpp_battery_0", mouse}}, PowerState::mains},
        {"charging", {{"AC", mains}, {"BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "80"}}}},
         {false, 80}},
        {"full on the adapter", {{"BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}}}}, {false, 100}},
        {"discharging", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "29"}}}, {"mouse", mouse}},
         {true, 29}},
        {"system scope counts", {{"BAT0", {{"type", "Battery"}, {"scope", "System"}, {"status", "Discharging"}, {"capacity", "50"}}}},
         {true, 50}},
        {"capacity unreadable",
         {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}}, {true, std::nullopt}},
        {"capacity from energy, rounded", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"energy_now", "2"}, {"energy_full", "3"}}}},
         {true, 67}},
        {"capacity from charge", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"charge_now", "1"}, {"charge_full", "3"}}}},
         {true, 33}},
        {"full energy of zero", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"energy_now", "1"}, {"energy_full", "0"}}}},
         {true, std::nullopt}},
        // Two batteries: the second discharges while the first rests; charge is pooled by energy.
        {"two batteries",
         {{"BAT0", {{"type", "Battery"}, {"status", "Unknown"}, {"capacity", "100"}, {"energy_now", "20000000"}, {"energy_full", "20000000"}}},
          {"BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "10"}, {"energy_now", "7000000"}, {"energy_full", "60000000"}}}},
         {true, 34}},
        {"two batteries without energy figures",
         {{"BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "90"}}},
          {"BAT1", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "41"}}}},
         {false, 66}},
    };
    for (const auto& c : cases) {
        TemporaryDirectory folder;
        makeTree(folder / "power_supply", c.tree);
        EXPECT_EQ(SystemPowerState(folder / "power_supply").current(), c.expected) << c.name;
    }
    TemporaryDirectory empty;
    EXPECT_EQ(SystemPowerState(empty / "missing").current(), PowerState::mains);
}
