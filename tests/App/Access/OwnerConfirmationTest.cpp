#include "App/Access/OwnerConfirmation.hpp"

#include <gtest/gtest.h>

#include "App/Shell/ServiceThreads.hpp"
#include "Support/FakePolkitAuthority.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using Outcome = OwnerConfirmation::Outcome;
using Reply = testing::FakePolkitAuthority::Reply;

MainTask<void> ask(OwnerConfirmation::Action action, std::string reason, std::optional<Outcome>* answer) {
    *answer = co_await action(std::move(reason));
}

std::optional<Outcome> confirm(const OwnerConfirmation::Action& action, const std::string& reason) {
    std::optional<Outcome> answer;
    MainTask<void>::startDetached(ask(action, reason, &answer));
    testing::turnUntil([&answer] { return answer.has_value(); });
    return answer;
}

TEST(OwnerConfirmationTest, EachPolkitAnswerGivesItsOutcome) {
    EXPECT_EQ(OwnerConfirmation::outcome(platform::polkit::Answer::authorized), Outcome::confirmed);
    EXPECT_EQ(OwnerConfirmation::outcome(platform::polkit::Answer::notAuthorized), Outcome::declined);
    EXPECT_EQ(OwnerConfirmation::outcome(platform::polkit::Answer::challenge), Outcome::unavailable);
    EXPECT_EQ(OwnerConfirmation::outcome(platform::polkit::Answer::unavailable), Outcome::unavailable);
}

TEST(OwnerConfirmationTest, TheLiveActionAsksTheAuthorityOffTheMainThread) {
    testing::qtApplication();
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no private bus";
    ServiceThreads threads(1, 1);
    const auto action = OwnerConfirmation::live(threads.blocking(), bus.address());
    struct Case {
        Reply reply;
        Outcome expected;
    } cases[] = {
        {Reply::authorized, Outcome::confirmed},      {Reply::notAuthorized, Outcome::declined},
        {Reply::dismissed, Outcome::declined},        {Reply::challenge, Outcome::unavailable},
        {Reply::notRegistered, Outcome::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reply));
        testing::FakePolkitAuthority authority(bus.address(), c.reply);
        ASSERT_TRUE(authority.ready());
        EXPECT_EQ(confirm(action, "open its local API to other programs on this computer"), c.expected);
        ASSERT_TRUE(authority.lastRequest());
        EXPECT_EQ(authority.lastRequest()->details.at("polkit.message"),
                  "open its local API to other programs on this computer");
    }
    // Nobody owns the authority's name any more.
    EXPECT_EQ(confirm(action, "why"), Outcome::unavailable);
    EXPECT_EQ(confirm(OwnerConfirmation::live(threads.blocking(), "unix:path=/nonexistent/morrowlake-bus"), "why"),
              Outcome::unavailable);
}

}  // namespace
}  // namespace morrowlake
