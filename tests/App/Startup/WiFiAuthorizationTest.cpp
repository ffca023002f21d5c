#include "App/Startup/WiFiAuthorization.hpp"

#include <gtest/gtest.h>

#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

MainTask<void> readInto(bool* answer) { *answer = co_await WiFiAuthorization::shared().canReadNetworkName(); }

MainTask<void> countChange(int* count) {
    ++*count;
    co_return;
}

TEST(WiFiAuthorizationTest, TheNetworkNameIsAlwaysReadableAndThereIsNothingToRequest) {
    testing::qtApplication();
    auto& authorization = WiFiAuthorization::shared();
    EXPECT_EQ(&authorization, &WiFiAuthorization::shared());
    bool answer = false;
    MainTask<void>::startDetached(readInto(&answer));
    testing::drainMainLoop();
    EXPECT_TRUE(answer);

    int changes = 0;
    authorization.onAuthorizationChange = [&changes] { return countChange(&changes); };
    authorization.requestAccess();
    authorization.openSettings();
    testing::drainMainLoop();
    EXPECT_EQ(changes, 0) << "asking changes no authorisation";
    authorization.onAuthorizationChange = nullptr;
}

TEST(WiFiAuthorizationTest, EachAuthorisationChangeRunsTheActionSetWhenItRuns) {
    testing::qtApplication();
    auto& authorization = WiFiAuthorization::shared();
    authorization.onAuthorizationChange = nullptr;
    authorization.authorizationDidChange();
    testing::drainMainLoop();  // nothing set: nothing runs

    int changes = 0;
    authorization.authorizationDidChange();
    authorization.authorizationDidChange();
    authorization.onAuthorizationChange = [&changes] { return countChange(&changes); };
    testing::drainMainLoop();
    EXPECT_EQ(changes, 2) << "one task per change, reading the action when it runs";
    authorization.onAuthorizationChange = nullptr;
}

}  // namespace
}  // namespace morrowlake
