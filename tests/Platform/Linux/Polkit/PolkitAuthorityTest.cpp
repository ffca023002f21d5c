#include "Platform/Linux/Polkit/PolkitAuthority.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include "Support/FakePolkitAuthority.hpp"

namespace morrowlake {
namespace {

using platform::polkit::Answer;
using platform::polkit::ProcessSubject;
using Reply = testing::FakePolkitAuthority::Reply;

TEST(PolkitAuthorityTest, TheSubjectIsThisProcessWithItsStartTime) {
    ProcessSubject self = ProcessSubject::self();
    EXPECT_EQ(self.pid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(self.uid, static_cast<uint32_t>(::getuid()));
    EXPECT_GT(self.startTime, 0u);
}

TEST(PolkitAuthorityTest, EachAnswerOfTheAuthorityMapsToItsOutcome) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no private bus";
    struct Case {
        Reply reply;
        bool refusesDetails;
        Answer expected;
        int calls;
    } cases[] = {
        {Reply::authorized, false, Answer::authorized, 1},
        {Reply::notAuthorized, false, Answer::notAuthorized, 1},
        {Reply::dismissed, false, Answer::notAuthorized, 1},
        {Reply::cancelled, false, Answer::notAuthorized, 1},
        {Reply::challenge, false, Answer::challenge, 1},
        {Reply::notRegistered, false, Answer::unavailable, 1},
        // Asked again without the message, which this authority refuses to take.
        {Reply::authorized, true, Answer::authorized, 2},
        {Reply::notRegistered, true, Answer::unavailable, 2},
    };
    ProcessSubject self = ProcessSubject::self();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reply) * 10 + c.refusesDetails);
        testing::FakePolkitAuthority authority(bus.address(), c.reply, c.refusesDetails);
        ASSERT_TRUE(authority.ready());
        auto result = platform::polkit::checkAuthorization(platform::polkit::confirmOwnerAction, self,
                                                           "let other tools read your activity history", bus.address());
        EXPECT_EQ(result.answer, c.expected) << result.reason;
        EXPECT_EQ(authority.calls(), c.calls);
        auto request = authority.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->subjectKind, "unix-process");
        EXPECT_EQ(request->pid, self.pid);
        EXPECT_EQ(request->startTime, self.startTime);
        EXPECT_EQ(request->uid, static_cast<int32_t>(self.uid));
        EXPECT_EQ(request->action, "com.morrowlake.app.confirm-owner");
        EXPECT_EQ(request->flags, 1u) << "AllowUserInteraction";
        if (c.refusesDetails) {
            EXPECT_TRUE(request->details.empty());
        } else {
            EXPECT_EQ(request->details, (std::map<std::string, std::string>{
                                            {"polkit.message", "let other tools read your activity history"}}));
        }
    }
}

TEST(PolkitAuthorityTest, NoAuthorityOrNoBusIsUnavailable) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no private bus";
    ProcessSubject self = ProcessSubject::self();
    auto nobody = platform::polkit::checkAuthorization(platform::polkit::confirmOwnerAction, self, "why", bus.address());
    EXPECT_EQ(nobody.answer, Answer::unavailable);
    EXPECT_FALSE(nobody.reason.empty());

    auto noBus = platform::polkit::checkAuthorization(platform::polkit::confirmOwnerAction, self, "why",
                                                      "unix:path=/nonexistent/morrowlake-test-bus");
    EXPECT_EQ(noBus.answer, Answer::unavailable);
    EXPECT_EQ(noBus.reason, "no bus");
}

}  // namespace
}  // namespace morrowlake
