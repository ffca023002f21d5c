#include "Platform/Linux/Logind/LogindInhibitors.hpp"

#include <gtest/gtest.h>

using namespace morrowlake::platform::logind;

TEST(LogindInhibitorsTest, WhatIsAColonSeparatedList) {
    EXPECT_TRUE(inhibits("idle", "idle"));
    EXPECT_TRUE(inhibits("sleep:idle", "idle"));
    EXPECT_TRUE(inhibits("shutdown:sleep", "sleep"));
    EXPECT_FALSE(inhibits("handle-lid-switch", "idle"));
    EXPECT_FALSE(inhibits("idleness", "idle"));
    EXPECT_FALSE(inhibits("", "idle"));
}

TEST(LogindInhibitorsTest, ListingAnswersOrSaysWhyNot) {
    InhibitorList list = listInhibitors();
    if (list.failure) {
        EXPECT_TRUE(list.inhibitors.empty());
        EXPECT_FALSE(list.failure->empty());
    }
}
