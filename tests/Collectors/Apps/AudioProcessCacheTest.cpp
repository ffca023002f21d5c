#include "Collectors/Apps/AudioProcessCache.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(AudioProcessCacheTest, ResolvesEachObjectOnceAndCountsEachAppOnce) {
    AudioProcessCache cache;
    const DeviceApp zoom{"us.zoom.Zoom", "Zoom"};
    std::vector<uint32_t> resolved, asked;
    auto resolve = [&](uint32_t object) -> std::optional<DeviceApp> {
        resolved.push_back(object);
        if (object == 3) return std::nullopt;
        return zoom;
    };
    auto recording = [&](uint32_t object) {
        asked.push_back(object);
        return true;
    };

    EXPECT_EQ(cache.recordingApps({1, 2, 3}, resolve, recording), std::vector<DeviceApp>{zoom});
    EXPECT_EQ(resolved, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(asked, std::vector<uint32_t>{1});  // object 2 belongs to an app already counted

    // Object 3 stays known as nobody's; object 1 left and is forgotten.
    resolved.clear();
    asked.clear();
    EXPECT_EQ(cache.recordingApps({2, 3}, resolve, recording), std::vector<DeviceApp>{zoom});
    EXPECT_TRUE(resolved.empty());
    EXPECT_EQ(cache.apps.count(1), 0u);
    EXPECT_EQ(cache.apps.count(3), 1u);

    cache.prune({});
    EXPECT_TRUE(cache.apps.empty());
}

}  // namespace
}  // namespace morrowlake
