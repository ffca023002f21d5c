#include "Core/Diagnostics/DiagnosticInputs.hpp"

#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace morrowlake {
namespace {

TEST(DiagnosticInputsTest, LimitsAndThisBuild) {
    EXPECT_EQ(DiagnosticInputs::logLimit, 150);
    EXPECT_EQ(DiagnosticInputs::crashWindowDays, 30);
    EXPECT_EQ(DiagnosticInputs::crashLimit, 3);

    DiagnosticInputs::App app = DiagnosticInputs::thisBuild("elsewhere", 90.0);
    EXPECT_EQ(app.version, "0.1.0");  // the project's version
    EXPECT_NE(app.build, "?");  // none unless the build was given one, as every version text says
    EXPECT_EQ(app.bundleID, "com.morrowlake.app");
    EXPECT_EQ(app.signature, "not available on this system");
    EXPECT_EQ(app.location, "elsewhere");
    EXPECT_EQ(app.runningFor, 90.0);

    // Left out fields take their absent defaults; the crash list is read and empty.
    DiagnosticInputs inputs;
    inputs.app = app;
    EXPECT_FALSE(inputs.settings || inputs.maintenance || inputs.hook || inputs.trackers || inputs.log);
    ASSERT_TRUE(inputs.crashes.has_value());
    EXPECT_TRUE(inputs.crashes->empty());
}

TEST(DiagnosticInputsTest, LocationIsTestedInOrderByPlainPrefixes) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/usr/bin/morrowlake", "installed for every user"},
        {"/opt/morrowlake/bin/morrowlake", "installed for every user"},
        {"/Users/ana/.local/bin/morrowlake", "installed in the home folder"},
        {"/Users/anabel/.local/bin/morrowlake", "run from its own folder"},
        {"/usr", "run from its own folder"},
        {"/home/ana/src/morrowlake/build/App/morrowlake", "run from its own folder"},
        {"", "run from its own folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DiagnosticInputs::location(c.path, "/Users/ana"), c.expected);
    }
}

TEST(DiagnosticInputsTest, SensitiveValuesAreExpandedThenAsGiven) {
    AppPaths paths("/home/ana/.local/share/Morrowlake");
    EXPECT_EQ(DiagnosticInputs::sensitiveValues(std::nullopt, paths, {}, "/home/ana"),
              (std::vector<std::string>{"/home/ana/.local/share/Morrowlake",
                                        "/home/ana/.local/share/Morrowlake/morrowlake.sqlite",
                                        "/home/ana/.local/share/Morrowlake",
                                        "/home/ana/.local/share/Morrowlake/morrowlake.sqlite"}));

    Settings settings;
    settings.roots = {"~/Projects", "/srv/work"};
    settings.ignoredPaths = {"~/Secret"};
    settings.ignoredBundleIDs = {"com.bank.app"};
    settings.ignoredDomains = {"bank.example"};
    settings.ignoredTitleKeywords = {"Payroll"};
    settings.ignoredDirectoryNames = {"node_modules"};  // not personal: left out
    settings.ignoredFileNames = {"*.log"};
    settings.extraPrivateMarkers = {"Incognito+"};
    settings.codexSessionsDirectory = "";  // set, even empty
    AppPaths tilde("~/data");
    std::vector<std::string> given = {"~/data",   "~/data/morrowlake.sqlite", "ana-laptop", "Ana’s Laptop",
                                      "~/Projects", "/srv/work", "~/Secret", "com.bank.app", "bank.example",
                                      "Payroll",   "Incognito+", ""};
    std::vector<std::string> expected = {"/home/ana/data", "/home/ana/data/morrowlake.sqlite", "ana-laptop",
                                         "Ana’s Laptop", "/home/ana/Projects", "/srv/work", "/home/ana/Secret",
                                         "com.bank.app", "bank.example", "Payroll", "Incognito+", ""};
    expected.insert(expected.end(), given.begin(), given.end());
    EXPECT_EQ(DiagnosticInputs::sensitiveValues(settings, tilde, {"ana-laptop", "Ana’s Laptop"}, "/home/ana"),
              expected);

    settings.codexSessionsDirectory.reset();
    EXPECT_EQ(DiagnosticInputs::sensitiveValues(settings, tilde, {}, "/home/ana").size(), 2u * 9u);
}

TEST(DiagnosticInputsTest, HostNamesAreTheHostAndItsPrettyName) {
    testing::TemporaryDirectory folder;
    char buffer[256] = {};
    ASSERT_EQ(gethostname(buffer, sizeof buffer - 1), 0);
    testing::writeFile(folder / "machine-info", "PRETTY_HOSTNAME=\"Ana’s ThinkPad\"\n");
    EXPECT_EQ(DiagnosticInputs::hostNames(folder / "machine-info"),
              (std::vector<std::string>{buffer, "Ana’s ThinkPad"}));
    EXPECT_EQ(DiagnosticInputs::hostNames(folder / "missing"), (std::vector<std::string>{buffer}));
    // A pretty name equal to the host name is given once.
    testing::writeFile(folder / "same", std::string("PRETTY_HOSTNAME=") + buffer + "\n");
    EXPECT_EQ(DiagnosticInputs::hostNames(folder / "same"), (std::vector<std::string>{buffer}));
}

class CurrentMacTest : public ::testing::Test {
protected:
    // A zone at `milliCelsius` with an active trip at 60 °C and a critical one at 100 °C.
    void writeZone(const std::string& name, const std::string& milliCelsius) {
        std::filesystem::path zone = folder / "thermal" / name;
        std::filesystem::create_directories(zone);
        if (!milliCelsius.empty()) testing::writeFile(zone / "temp", milliCelsius + "\n");
        testing::writeFile(zone / "trip_point_0_type", "active\n");
        testing::writeFile(zone / "trip_point_0_temp", "60000\n");
        testing::writeFile(zone / "trip_point_1_type", "critical\n");
        testing::writeFile(zone / "trip_point_1_temp", "100000\n");
    }

    DiagnosticInputs::MacSources sources() {
        DiagnosticInputs::MacSources s;
        s.osRelease = {folder / "os-release"};
        s.productName = folder / "product_name";
        s.deviceTreeModel = folder / "model";
        s.thermal = folder / "thermal";
        s.platformProfile = folder / "platform_profile";
        s.powerProfile = [this] { return daemonProfile; };
        return s;
    }

    testing::TemporaryDirectory folder;
    std::optional<std::string> daemonProfile;
};

TEST_F(CurrentMacTest, ReadsTheMachineFromItsFiles) {
    testing::writeFile(folder / "os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    testing::writeFile(folder / "product_name", "ThinkPad X1 Carbon Gen 11\n");
    writeZone("thermal_zone0", "45000");
    writeZone("thermal_zone1", "65000");  // past the active trip: fair
    daemonProfile = "power-saver";

    DiagnosticInputs::Mac mac = DiagnosticInputs::currentMac(folder.path(), sources());
    EXPECT_EQ(mac.osVersion.rfind("Debian GNU/Linux 12 (bookworm) \u00B7 kernel ", 0), 0u) << mac.osVersion;
    EXPECT_EQ(mac.model, "ThinkPad X1 Carbon Gen 11");
    EXPECT_GE(mac.cores, 1);
    EXPECT_GT(mac.memoryBytes, 0u);
    EXPECT_TRUE(mac.freeDiskBytes.has_value());
    EXPECT_TRUE(mac.lowPowerMode);
    EXPECT_EQ(mac.thermalState, "fair");
}

TEST_F(CurrentMacTest, UnreadableFactsTakeTheirFallbacks) {
    // No os-release, no model files, zones without temperatures, no daemon and a balanced firmware.
    writeZone("thermal_zone0", "");
    testing::writeFile(folder / "platform_profile", "balanced\n");
    DiagnosticInputs::Mac mac = DiagnosticInputs::currentMac(folder / "missing-home", sources());
    EXPECT_EQ(mac.osVersion.rfind("Linux \u00B7 kernel ", 0), 0u) << mac.osVersion;
    EXPECT_EQ(mac.model, "unknown");
    EXPECT_EQ(mac.freeDiskBytes, std::nullopt);
    EXPECT_FALSE(mac.lowPowerMode);
    EXPECT_EQ(mac.thermalState, "unknown");

    // Without the daemon the firmware's low-power profile counts; the device tree names the model.
    testing::writeFile(folder / "platform_profile", "low-power\n");
    testing::writeFile(folder / "model", std::string("Raspberry Pi 5\0", 15));
    writeZone("thermal_zone1", "101000");
    mac = DiagnosticInputs::currentMac(folder.path(), sources());
    EXPECT_TRUE(mac.lowPowerMode);
    EXPECT_EQ(mac.model, "Raspberry Pi 5");
    EXPECT_EQ(mac.thermalState, "critical");
}

}  // namespace
}  // namespace morrowlake
