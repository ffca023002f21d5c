#include "Core/Concurrency/Actor.hpp"

#include "Core/Foundation/MorrowlakeError.hpp"
#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace morrowlake {
namespace {

class Probe final : public Actor {
public:
    using Actor::Actor;

    // Where the steps ran, and what the attempts gave.
    asio::awaitable<bool> onStrandInBody() {
        return onStrand([](Probe& self) -> asio::awaitable<bool> { co_return self.isOnStrand(); }(*this));
    }

    asio::awaitable<std::string> attempts() {
        return onStrand([](Probe& self) -> asio::awaitable<std::string> {
            auto answer = [] { return 42; };
            Attempt<int> value = co_await self.tryBlocking(std::move(answer));
            auto fail = []() -> int { throw std::runtime_error("disk full"); };
            Attempt<int> failed = co_await self.tryBlocking(std::move(fail));
            auto nothing = [] {};
            Attempt<void> done = co_await self.tryBlocking(std::move(nothing));
            auto failVoid = [] { throw MorrowlakeError("no watch"); };
            Attempt<void> failedVoid = co_await self.tryBlocking(std::move(failVoid));
            const bool back = self.isOnStrand();
            co_return std::to_string(*value) + "/" + (failed ? "ok" : describe(failed.failure())) + "/" +
                (done ? "ok" : "failed") + "/" + describe(failedVoid.failure()) + "/" + (back ? "strand" : "off");
        }(*this));
    }
};

TEST(ActorTest, TryBlockingGivesTheValueOrTheFailureAndResumesOnTheStrand) {
    testing::AsyncTest test;
    Probe probe(test.context());
    EXPECT_FALSE(probe.isOnStrand());
    EXPECT_TRUE(test.run(probe.onStrandInBody()));
    EXPECT_EQ(test.run(probe.attempts()), "42/disk full/ok/no watch/strand");

    Attempt<int> failed = Attempt<int>::failed(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_THROW(failed.value(), std::runtime_error) << "the value of a failure rethrows it";
}

}  // namespace
}  // namespace morrowlake
