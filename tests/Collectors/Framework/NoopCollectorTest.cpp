#include "Collectors/Framework/NoopCollector.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(NoopCollectorTest, CountsStartsAndStops) {
    testing::AsyncTest test;
    auto noop = std::make_shared<NoopCollector>(test.context(), CollectorKind::agents, CollectorStatus::makeDisabled(),
                                                CollectorStatus::makeRunning());
    EXPECT_EQ(noop->kind(), CollectorKind(CollectorKind::agents));
    EXPECT_EQ(test.run(noop->status()), CollectorStatus::makeDisabled());
    test.run(noop->start());
    EXPECT_EQ(test.run(noop->status()), CollectorStatus::makeRunning());
    EXPECT_EQ(test.run(noop->startCount()), 1);
    test.run(noop->stop());
    EXPECT_EQ(test.run(noop->status()), CollectorStatus::makeStopped());
    EXPECT_EQ(test.run(noop->stopCount()), 1);
    test.run(noop->start());
    EXPECT_EQ(test.run(noop->status()), CollectorStatus::makeRunning());
    EXPECT_EQ(test.run(noop->startCount()), 2);
    test.run(noop->setStatus(CollectorStatus::makeNotice("x")));
    EXPECT_EQ(test.run(noop->status()), CollectorStatus::makeNotice("x"));
}

}  // namespace
}  // namespace morrowlake
