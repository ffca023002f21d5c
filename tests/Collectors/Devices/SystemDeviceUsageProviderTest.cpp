#include "Collectors/Devices/SystemDeviceUsageProvider.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using platform::pulse::SourceOutput;
using platform::pulse::SourceOutputList;

const DeviceApp zoomApp{"us.zoom.xos", "Zoom"};
const DeviceApp firefoxApp{"org.mozilla.firefox", "Firefox"};

SourceOutput stream(uint32_t index, std::optional<int32_t> pid, bool corked = false, bool monitor = false) {
    SourceOutput output;
    output.index = index;
    output.processID = pid;
    output.corked = corked;
    output.fromMonitor = monitor;
    return output;
}

class SystemDeviceUsageProviderTest : public ::testing::Test {
protected:
    SystemDeviceUsageProvider::Sources sources() {
        SystemDeviceUsageProvider::Sources s;
        s.sourceOutputs = [this] {
            ++serverReads;
            return list;
        };
        s.captureRunning = [this] { return capturing; };
        s.cameraRunning = [this] { return camera; };
        s.resolve = [this](int32_t pid, const std::optional<std::string>&) -> std::optional<DeviceApp> {
            ++resolves[pid];
            if (pid == 10 || pid == 11) return zoomApp;
            if (pid == 20) return firefoxApp;
            return std::nullopt;
        };
        s.frontmost = [this] { return frontmost; };
        s.ownPID = 99;
        return s;
    }

    testing::AsyncTest test;
    SourceOutputList list;
    bool capturing = true;
    bool camera = false;
    std::optional<DeviceApp> frontmost;
    int serverReads = 0;
    std::map<int32_t, int> resolves;
};

TEST_F(SystemDeviceUsageProviderTest, RecordingStreamsAreCreditedOncePerApp) {
    list.outputs = {stream(1, 10), stream(2, 11), stream(3, 20, true), stream(4, 99), stream(5, 30),
                    stream(6, std::nullopt), stream(7, 20, false, true)};
    frontmost = firefoxApp;
    camera = true;
    SystemDeviceUsageProvider provider(test.context(), sources());
    DeviceUsageReading reading = test.run(provider.read());
    // Zoom once (its second stream is not asked about), Firefox's streams are corked or record
    // what is played, our own and unknown processes are left out.
    EXPECT_EQ(reading, (DeviceUsageReading{{zoomApp}, true, firefoxApp, std::nullopt}));

    // Streams are resolved once while they exist.
    test.run(provider.read());
    EXPECT_EQ(resolves[10], 1);
    EXPECT_EQ(resolves[30], 1);
    EXPECT_EQ(resolves.count(99), 0u);

    list.outputs = {stream(8, 20)};
    EXPECT_EQ(test.run(provider.read()).microphone, std::vector<DeviceApp>{firefoxApp});
}

TEST_F(SystemDeviceUsageProviderTest, WithNoCaptureRunningTheServerIsNotAsked) {
    list.outputs = {stream(1, 10)};
    SystemDeviceUsageProvider provider(test.context(), sources());
    test.run(provider.read());
    capturing = false;
    camera = true;
    DeviceUsageReading reading = test.run(provider.read());
    EXPECT_TRUE(reading.microphone.empty());
    EXPECT_TRUE(reading.cameraInUse);
    EXPECT_EQ(serverReads, 1);
    // The cache started over: the stream is resolved again once capture runs.
    capturing = true;
    test.run(provider.read());
    EXPECT_EQ(resolves[10], 2);
    // Without the gate the server is asked anyway.
    capturing = false;
    EXPECT_EQ(provider.microphoneApps(false), std::vector<DeviceApp>{zoomApp});
}

TEST_F(SystemDeviceUsageProviderTest, AnUnreachableSoundServerIsASentence) {
    list.failure = "Connection refused";
    camera = true;
    SystemDeviceUsageProvider provider(test.context(), sources());
    EXPECT_EQ(test.run(provider.read()),
              (DeviceUsageReading{{}, true, std::nullopt, "Microphone use cannot be read: Connection refused"}));
}

}  // namespace
}  // namespace morrowlake
