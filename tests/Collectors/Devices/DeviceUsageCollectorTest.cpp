#include "Collectors/Devices/DeviceUsageCollector.hpp"

#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/StretchCollectorSupport.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

class FakeDeviceUsageProvider final : public DeviceUsageProvider {
public:
    explicit FakeDeviceUsageProvider(testing::Gate& gate) : gate_(gate) {}
    asio::awaitable<DeviceUsageReading> read() override {
        ++calls;
        co_await gate_.pass();
        co_return answer;
    }
    DeviceUsageReading answer;
    int calls = 0;

private:
    testing::Gate& gate_;
};

const DeviceApp zoom{"us.zoom.xos", "Zoom"};
const DeviceApp firefox{"org.mozilla.firefox", "Firefox"};
const DeviceApp editor{"org.gnome.TextEditor", "Text Editor"};

class DeviceUsageCollectorTest : public ::testing::Test {
protected:
    static constexpr int64_t t0 = 1'700'000'000;

    std::shared_ptr<DeviceUsageCollector> make(int64_t minimum, bool enabled = true) {
        return std::make_shared<DeviceUsageCollector>(test.context(), provider, store, enabled, minimum, fixture.clock);
    }
    void at(int64_t seconds) { fixture.clock->set(Instant(std::chrono::seconds(t0 + seconds))); }
    std::string row(int64_t from, int64_t to, const std::string& source, const std::string& key) {
        return std::to_string(t0 + from) + "-" + std::to_string(t0 + to) + " " + source + " " + key;
    }
    std::string mic(const DeviceApp& app) { return "microphone\x1f" + app.bundleID; }
    std::vector<std::string> rows() { return testing::stretchRows(fixture, "device"); }
    // Sees `reading` at `seconds` through pollOnce.
    void seeAt(int64_t seconds, const std::shared_ptr<DeviceUsageCollector>& collector, DeviceUsageReading reading) {
        provider->answer = std::move(reading);
        at(seconds);
        test.run(collector->pollOnce());
    }

    testing::AsyncTest test;
    testing::EventStoreFixture fixture;
    testing::Gate gate;
    std::shared_ptr<FakeDeviceUsageProvider> provider = std::make_shared<FakeDeviceUsageProvider>(gate);
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar);
};

TEST_F(DeviceUsageCollectorTest, AUseIsWrittenOnceItLastsTheMinimum) {
    provider->answer.microphone = {zoom, zoom};
    at(0);
    auto collector = make(DeviceUsagePayload::defaultMinimumSeconds);
    test.run(collector->start());
    for (int pass = 1; pass <= 5; ++pass) {
        at(pass * 10);
        test.advance(10);
    }
    EXPECT_TRUE(rows().empty());  // 50 s so far
    at(60);
    test.advance(10);  // the seventh sighting
    EXPECT_EQ(rows(), std::vector<std::string>{row(0, 60, zoom.bundleID, mic(zoom))});
    at(70);
    test.advance(10);
    EXPECT_EQ(rows(), std::vector<std::string>{row(0, 70, zoom.bundleID, mic(zoom))});
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());

    // A lower minimum keeps the stretch open; a new app with minimum 0 is written at once.
    test.run(collector->setMinimumSeconds(-5));
    seeAt(80, collector, {{zoom, firefox}, false, std::nullopt, std::nullopt});
    EXPECT_EQ(rows(), (std::vector<std::string>{row(0, 80, zoom.bundleID, mic(zoom)),
                                                row(80, 80, firefox.bundleID, mic(firefox))}));
}

TEST_F(DeviceUsageCollectorTest, TheGraceEndsAtFortyFiveSeconds) {
    struct Case {
        int64_t gap;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        {45, {row(0, 45, zoom.bundleID, mic(zoom))}},
        {46, {row(0, 0, zoom.bundleID, mic(zoom)), row(46, 46, zoom.bundleID, mic(zoom))}},
        {-1, {row(0, 0, zoom.bundleID, mic(zoom)), row(-1, -1, zoom.bundleID, mic(zoom))}},  // clock back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        fixture.sql("DELETE FROM events");
        auto collector = make(0);
        at(0);
        provider->answer = {{zoom}, false, std::nullopt, std::nullopt};
        test.run(collector->start());
        seeAt(std::max<int64_t>(c.gap / 2, 0), collector, {});
        seeAt(c.gap, collector, {{zoom}, false, std::nullopt, std::nullopt});
        EXPECT_EQ(rows(), c.rows);
        test.run(collector->stop());
    }
}

TEST_F(DeviceUsageCollectorTest, TheCameraIsCreditedAtItsFirstWriteAndKeepsTheCredit) {
    struct Case {
        const char* name;
        std::vector<DeviceApp> microphone;
        std::optional<DeviceApp> frontmostAtStart;
        std::string source;
        std::string payload;
    };
    const std::vector<Case> cases{
        {"one microphone app", {zoom}, editor, zoom.bundleID,
         R"({"app":"Zoom","attribution":"microphone","device":"camera"})"},
        {"several microphone apps", {zoom, firefox}, editor, editor.bundleID,
         R"({"app":"Text Editor","attribution":"frontmost","device":"camera"})"},
        {"no microphone app", {}, editor, editor.bundleID,
         R"({"app":"Text Editor","attribution":"frontmost","device":"camera"})"},
        {"nobody", {}, std::nullopt, "unknown", R"({"app":"Unknown app","attribution":"unknown","device":"camera"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.sql("DELETE FROM events");
        auto collector = make(20);
        at(0);
        provider->answer = {{}, true, c.frontmostAtStart, std::nullopt};
        test.run(collector->start());
        // The frontmost app of later readings does not matter, only the one at the first sighting.
        seeAt(10, collector, {{}, true, firefox, std::nullopt});
        seeAt(20, collector, {c.microphone, true, firefox, std::nullopt});
        seeAt(30, collector, {{firefox}, true, firefox, std::nullopt});
        auto camera = std::string("camera\x1f") + c.source;
        std::vector<std::string> cameraRows;
        for (const auto& r : rows())
            if (r.find(" camera\x1f") != std::string::npos) cameraRows.push_back(r);
        EXPECT_EQ(cameraRows, std::vector<std::string>{row(0, 30, c.source, camera)});
        EXPECT_EQ(testing::stretchPayloads(fixture, "device").front(), c.payload);
        test.run(collector->stop());
    }
    EXPECT_EQ(DeviceUsageCollector::attributeCamera({zoom, zoom}, std::nullopt),
              std::make_pair(std::optional<DeviceApp>(zoom), DeviceUsagePayload::Attribution::microphone));
}

TEST_F(DeviceUsageCollectorTest, AFailedWriteThenASuccessLeavesOneRow) {
    auto log = testing::RecordingLogSink::install();
    testing::FailingWrites failing(fixture);
    auto collector = make(0);
    at(0);
    provider->answer = {{zoom}, false, std::nullopt, std::nullopt};
    test.run(collector->start());
    failing.set(true);
    seeAt(10, collector, {{zoom}, false, std::nullopt, std::nullopt});
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeError("Could not save microphone or camera use"));
    EXPECT_EQ(log->formats(LogLevel::error),
              std::vector<std::string>{"Could not save microphone or camera use: %{private}s"});
    failing.set(false);
    seeAt(20, collector, {{zoom}, false, std::nullopt, std::nullopt});
    EXPECT_EQ(rows(), std::vector<std::string>{row(0, 20, zoom.bundleID, mic(zoom))});
    EXPECT_FALSE(testing::hasOverlappingRows(fixture));
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
}

TEST_F(DeviceUsageCollectorTest, APauseDuringTheReadWritesNothingAndResumingStartsAnew) {
    auto collector = make(0);
    at(0);
    provider->answer = {{zoom}, false, std::nullopt, std::nullopt};
    test.run(collector->start());
    gate.close();
    at(10);
    auto polled = test.spawn(collector->pollOnce());
    test.drain();
    test.run(collector->setPaused(true));
    gate.open();
    test.drain();
    EXPECT_TRUE(*polled);
    EXPECT_EQ(rows(), std::vector<std::string>{row(0, 0, zoom.bundleID, mic(zoom))});
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeNotice("Paused"));
    EXPECT_FALSE(test.run(collector->isPolling()));

    at(20);
    test.run(collector->setPaused(false));
    EXPECT_EQ(rows(), (std::vector<std::string>{row(0, 0, zoom.bundleID, mic(zoom)), row(20, 20, zoom.bundleID, mic(zoom))}));
}

TEST_F(DeviceUsageCollectorTest, SwitchedOffOrWithoutSoundServerItSaysSo) {
    auto collector = make(0, false);
    test.run(collector->start());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeDisabled());
    EXPECT_EQ(provider->calls, 0);

    provider->answer = {{}, true, std::nullopt, "Microphone use cannot be read: Connection refused"};
    test.run(collector->setEnabled(true));
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeNotice("Microphone use cannot be read: Connection refused"));
    EXPECT_EQ(rows().size(), 1u);  // the camera is still recorded
}

}  // namespace
}  // namespace morrowlake
