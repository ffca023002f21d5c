#include "Core/Events/WindowPayloads.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

Event window(int64_t id, std::optional<std::string> payload) {
    Event made;
    made.id = id;
    made.ts = 1'700'000'000 + id;
    made.kind = EventKind::window;
    made.source = "com.example.Editor";
    made.payload = std::move(payload);
    return made;
}

// Every payload gives what decodePayload gives it, through a memo fresh, handed on, and handed
// on again: a row changed in place, or a text met again, is read as it now stands.
TEST(WindowPayloadsTest, EveryRowReadsAsItsOwnTextDecodes) {
    const std::vector<std::optional<std::string>> texts = {
        R"({"app":"Editor","title":"Notes","document":"/home/user/work/notes.md"})",
        R"({"app":"Browser","title":"Inbox","url":"https://mail.example.com/inbox"})",
        R"({"app":"Editor","title":"","hidden":"keyword"})",
        R"({"app":"Editor"})",  // no title: no payload
        "not JSON",
        R"({"app":"Editor","title":"Notes","hidden":"no such reason"})",
        std::nullopt,
    };
    WindowPayloads memo;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
            const Event event = window(static_cast<int64_t>(i), texts[i]);
            EXPECT_EQ(memo.of(event), event.decodePayload<WindowPayload>()) << round << " " << i;
        }
        // The same row with another text, as an update in place leaves it.
        Event changed = window(0, texts[1]);
        EXPECT_EQ(memo.of(changed), changed.decodePayload<WindowPayload>()) << round;
        memo = std::move(memo).handedOn();
    }
}

// A text no build meets again is let go after the next hand-on, so today's memo holds the rows
// of the last two builds at most.
TEST(WindowPayloadsTest, ATextNotMetAgainIsDroppedAtTheNextHandOn) {
    const Event kept = window(1, R"({"app":"Editor","title":"A title long enough to live on the heap"})");
    const Event gone = window(2, R"({"app":"Browser","title":"Another title long enough for the heap"})");
    WindowPayloads memo;
    memo.of(kept);
    const size_t one = memo.approximateBytes();
    memo.of(gone);
    const size_t two = memo.approximateBytes();
    EXPECT_GT(two, one);

    memo = std::move(memo).handedOn();
    memo.of(kept);
    EXPECT_EQ(memo.approximateBytes(), two);  // the gone row's text waits one build
    memo = std::move(memo).handedOn();
    memo.of(kept);
    EXPECT_EQ(memo.approximateBytes(), one);
    EXPECT_EQ(memo.of(kept), kept.decodePayload<WindowPayload>());
}

}  // namespace
}  // namespace morrowlake
