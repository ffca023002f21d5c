#include "Core/Encryption/SessionLockState.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

// Without logind (no system bus) the lock state is unknown, which counts as unlocked.
TEST(SessionLockStateTest, UnknownCountsAsUnlocked) {
    testing::ScopedEnvironment bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/morrowlake-test-bus");
    EXPECT_FALSE(SessionLockState::isScreenLocked());
}

}  // namespace
}  // namespace morrowlake
