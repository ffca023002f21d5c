#include "App/Access/MoveToApplications.hpp"

#include <gtest/gtest.h>

#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

TEST(MoveToApplicationsTest, NeverOffersAMove) {
    testing::qtApplication();
    const std::vector<std::vector<std::string>> argumentLists = {
        {"morrowlake"}, {"morrowlake", "--snapshot"}, {"morrowlake", "--snapshot", "/tmp/shots"}, {"morrowlake", "--open-main"}};
    for (bool declined : {false, true}) {
        MoveToApplications::declinedThisLaunch = declined;
        for (const auto& arguments : argumentLists) EXPECT_FALSE(MoveToApplications::offerIfNeeded(arguments));
        EXPECT_FALSE(MoveToApplications::offerIfNeeded());
        EXPECT_EQ(MoveToApplications::declinedThisLaunch, declined) << "no offer, so nothing declined";
    }
    MoveToApplications::declinedThisLaunch = false;
}

}  // namespace
}  // namespace morrowlake
