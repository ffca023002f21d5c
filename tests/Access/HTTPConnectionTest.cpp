#include "Access/HTTPConnection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace morrowlake {
namespace {

using Reader = HTTPConnection::Reader;
using ReadKind = Reader::Outcome::Kind;

std::span<const uint8_t> requestBytes(const std::string& text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Feeds the text in pieces of `piece` bytes; the first outcome that is not incomplete, with
// how many bytes had been fed then.
std::pair<Reader::Outcome, size_t> feed(Reader& reader, const std::string& text, size_t piece) {
    for (size_t offset = 0; offset < text.size(); offset += piece) {
        Reader::Outcome outcome = reader.receive(requestBytes(text.substr(offset, piece)));
        if (outcome.kind != ReadKind::incomplete) return {std::move(outcome), std::min(offset + piece, text.size())};
    }
    return {Reader::Outcome{}, text.size()};
}

std::string post(size_t bodyBytes, size_t declared) {
    return "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n" +
           std::string(bodyBytes, 'b');
}

TEST(HTTPConnectionReaderTest, ARequestIsPutTogetherFromAnyPieces) {
    const std::string head = "GET /v1/days?from=2024-03-01 HTTP/1.1\r\nHost: localhost\r\n\r\n";
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), head.size()}) {
        SCOPED_TRACE(piece);
        Reader reader;
        auto [outcome, fed] = feed(reader, head, piece);
        ASSERT_EQ(outcome.kind, ReadKind::request);
        EXPECT_EQ(fed, head.size());
        EXPECT_EQ(outcome.request.method, "GET");
        EXPECT_EQ(outcome.request.target, "/v1/days?from=2024-03-01");
        EXPECT_EQ(outcome.request.header("host"), "localhost");
        EXPECT_TRUE(outcome.request.body.empty());
    }
}

TEST(HTTPConnectionReaderTest, TheBodyIsExactlyItsDeclaredLengthAndLaterBytesAreIgnored) {
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const std::string text = "POST /mcp HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                             body + "GET /second HTTP/1.1\r\n\r\n";
    for (size_t piece : {size_t(1), size_t(5), text.size()}) {
        SCOPED_TRACE(piece);
        Reader reader;
        auto [outcome, fed] = feed(reader, text, piece);
        ASSERT_EQ(outcome.kind, ReadKind::request);
        EXPECT_EQ(std::string(outcome.request.body.begin(), outcome.request.body.end()), body);
        if (piece == 1) {
            EXPECT_EQ(fed, text.size() - std::string("GET /second HTTP/1.1\r\n\r\n").size());
        }
        // Done: whatever comes next is not read.
        EXPECT_EQ(reader.receive(requestBytes("GET / HTTP/1.1\r\n\r\n")).kind, ReadKind::incomplete);
    }
}

TEST(HTTPConnectionReaderTest, LimitsAndMalformedHeadsAreRefusedWithTheirAnswers) {
    const std::string head8192 = "GET /" + std::string(8192 - 14, 'a') + " HTTP/1.1";
    struct Case {
        std::string label;
        std::string text;
        size_t piece;
        ReadKind kind;
        HTTPResponse answer = {};
        size_t fed = 0;  // where the refusal came; 0: the whole text
    };
    const std::vector<Case> cases = {
        {"8192 bytes without an end", head8192, 1000, ReadKind::incomplete},
        {"8193 bytes without an end", head8192 + "a", 1000, ReadKind::refused, HTTPConnection::headersTooLarge(), 8193},
        {"8193 in one piece", head8192 + "a", 9000, ReadKind::refused, HTTPConnection::headersTooLarge()},
        {"a head of 8193 with its end", head8192 + "a\r\n\r\n", 9000, ReadKind::refused,
         HTTPConnection::headersTooLarge()},
        {"a head of 8192 with its end", head8192 + "\r\n\r\n", 9000, ReadKind::request},
        {"no request line", "\r\n\r\n", 100, ReadKind::refused, HTTPConnection::malformed()},
        {"header without colon", "GET / HTTP/1.1\r\nnope\r\n\r\n", 3, ReadKind::refused, HTTPConnection::malformed()},
        {"chunked", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 100, ReadKind::refused,
         HTTPConnection::malformed()},
        {"not UTF-8", "GET /\xFF HTTP/1.1\r\n\r\n", 100, ReadKind::refused, HTTPConnection::malformed()},
        {"65536 declared and sent", post(65536, 65536), 16384, ReadKind::request},
        {"65537 declared: at once", post(0, 65537), 16384, ReadKind::refused, HTTPConnection::bodyTooLarge()},
        {"65536 declared, less sent", post(65535, 65536), 16384, ReadKind::incomplete},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        Reader reader;
        auto [outcome, fed] = feed(reader, row.text, row.piece);
        EXPECT_EQ(outcome.kind, row.kind);
        if (row.kind == ReadKind::refused) {
            EXPECT_EQ(outcome.answer, row.answer);
        }
        EXPECT_EQ(fed, row.fed ? row.fed : row.text.size());
    }
}

TEST(HTTPConnectionReaderTest, MoreThanTheBufferLimitIsRefusedEvenWhenEachPartFits) {
    // A head of 8192 bytes, its terminator and a body of 65536: 73732 bytes in all.
    const std::string prefix = "POST /mcp HTTP/1.1\r\nContent-Length: 65536\r\nX-Pad: ";
    const std::string head = prefix + std::string(8192 - prefix.size(), 'p');
    ASSERT_EQ(head.size(), 8192u);
    const std::string text = head + "\r\n\r\n" + std::string(65536, 'b');
    Reader reader;
    auto [outcome, fed] = feed(reader, text, 16384);
    EXPECT_EQ(outcome.kind, ReadKind::refused);
    EXPECT_EQ(outcome.answer, HTTPConnection::tooLarge());
    EXPECT_EQ(fed, text.size());

    // A complete request and what followed it in the same piece, together over the limit.
    Reader late;
    const std::string request = post(65536, 65536) + std::string(9000, 'x');
    ASSERT_GT(request.size(), HTTPConnection::maxBufferedBytes);
    EXPECT_EQ(late.receive(requestBytes(request)).answer, HTTPConnection::tooLarge());
}

TEST(HTTPConnectionReaderTest, AMalformedHeadKeepsItsReasonForTheLogOnly) {
    Reader reader;
    Reader::Outcome outcome = reader.receive(requestBytes("GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"));
    EXPECT_EQ(outcome.kind, ReadKind::refused);
    EXPECT_EQ(outcome.reason, "Content-Length is not a number of bytes.");
    EXPECT_EQ(outcome.answer.bodyString().find("number of bytes"), std::string::npos);
}

TEST(HTTPConnectionTest, TheTimeOutMessageRoundsHalvesAwayFromZero) {
    const std::vector<std::pair<double, std::string>> cases = {
        {5, "5"}, {0.4, "0"}, {0.5, "1"}, {2.5, "3"}, {2.49, "2"}, {30, "30"},
    };
    for (const auto& [seconds, shown] : cases) {
        EXPECT_EQ(HTTPConnection::timeoutMessage(seconds),
                  "The request did not finish arriving within " + shown + " seconds.");
    }
    EXPECT_EQ(HTTPConnection::timedOut(5),
              HTTPResponse::error(408, "timeout", "The request did not finish arriving within 5 seconds."));
}

TEST(HTTPConnectionTest, OnlyLoopbackPeersAreServed) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"127.0.0.1", true}, {"127.255.3.4", true}, {"::1", true},        {"128.0.0.1", false},
        {"10.0.0.1", false}, {"0.0.0.0", false},    {"::", false},        {"::ffff:127.0.0.1", false},
        {"fe80::1", false},  {"126.255.255.255", false},
    };
    for (const auto& [text, loopback] : cases) {
        EXPECT_EQ(HTTPConnection::isLoopback(asio::ip::make_address(text)), loopback) << text;
    }
}

TEST(ConnectionGateTest, SlotsAreGivenBackExactlyOnce) {
    auto gate = std::make_shared<ConnectionGate>(2, 2);
    const BootClock::time_point now = BootClock::now();
    std::optional<ConnectionGate::Slot> first = gate->admit(now).slot;
    std::optional<ConnectionGate::Slot> second = gate->admit(now).slot;
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(gate->admit(now).slot);  // neither has shown itself slow yet
    EXPECT_EQ(gate->open(), 2);

    first->release();
    first->release();
    EXPECT_EQ(gate->open(), 1);
    ConnectionGate::Slot moved = std::move(*second);
    second.reset();  // the moved-from slot gives nothing back
    EXPECT_EQ(gate->open(), 1);
    {
        ConnectionGate::Slot gone = std::move(moved);
    }
    EXPECT_EQ(gate->open(), 0);

    for (int64_t limit : {0, -5}) EXPECT_EQ(ConnectionGate(limit).limit(), 1);
    // Far more may wait than are answered, never fewer.
    EXPECT_GE(ConnectionGate(32).capacity(), 32);
    EXPECT_EQ(ConnectionGate(32, 8).capacity(), 32);
    EXPECT_GE(ConnectionGate::defaultCapacity(5000), 5000);
    EXPECT_LE(ConnectionGate::defaultCapacity(32), 4096);
}

TEST(ConnectionGateTest, ANewcomerTakesThePlaceOfTheSlowConnectionSilentLongest) {
    using std::chrono::milliseconds;
    auto gate = std::make_shared<ConnectionGate>(1, 5, 0.05);
    const BootClock::time_point start = BootClock::now();
    std::vector<std::string> evicted;
    std::map<std::string, ConnectionGate::Slot> slots;
    for (const char* name : {"answered", "recent", "silent", "fresh", "whole"}) {
        slots.emplace(name, std::move(*gate->admit(start).slot));
        slots.at(name).waiting([&evicted, name] { evicted.push_back(name); });
    }
    ASSERT_TRUE(slots.at("answered").heard(true, start + milliseconds(1)));
    EXPECT_EQ(slots.at("answered").answer([] {}), ConnectionGate::Slot::Turn::now);
    // Unfinished heads: both are slow; "silent" has waited longer since its last byte.
    slots.at("recent").heard(false, start + milliseconds(3));
    slots.at("silent").heard(false, start + milliseconds(2));
    // A head read whole is never evicted, though its body is still on its way.
    slots.at("whole").heard(true, start + milliseconds(1));

    ConnectionGate::Admission newcomer = gate->admit(start + milliseconds(10));
    ASSERT_TRUE(newcomer.slot);
    EXPECT_TRUE(newcomer.evicted);
    EXPECT_EQ(evicted, std::vector<std::string>{"silent"});
    EXPECT_EQ(gate->open(), 5);
    // Too late for anything, and its release gives nothing back.
    EXPECT_FALSE(slots.at("silent").isHeld());
    EXPECT_FALSE(slots.at("silent").heard(false));
    EXPECT_FALSE(slots.at("silent").answering());
    EXPECT_EQ(slots.at("silent").answer([] {}), ConnectionGate::Slot::Turn::evicted);
    slots.at("silent").release();
    EXPECT_EQ(gate->open(), 5);

    ConnectionGate::Admission next = gate->admit(start + milliseconds(20));
    ASSERT_TRUE(next.slot);
    EXPECT_EQ(evicted, (std::vector<std::string>{"silent", "recent"}));

    // "fresh" has sent nothing and is within its grace, the newcomers too: refused, and the
    // first chance is when the grace of "fresh" is over.
    EXPECT_EQ(gate->nextChance(start + milliseconds(30)), start + milliseconds(50));
    ConnectionGate::Admission refused = gate->admit(start + milliseconds(30));
    EXPECT_FALSE(refused.slot);
    EXPECT_FALSE(refused.evicted);
    EXPECT_EQ(gate->nextChance(start + milliseconds(60)), std::nullopt);
    // Past its grace, silence counts as slow; the longest silent goes first.
    ConnectionGate::Admission late = gate->admit(start + milliseconds(60));
    ASSERT_TRUE(late.slot);
    EXPECT_EQ(evicted, (std::vector<std::string>{"silent", "recent", "fresh"}));

    // The one answering slot is busy: the next complete request waits in line and is never
    // evicted; it is answered once the slot is given back.
    bool resumed = false;
    ASSERT_TRUE(newcomer.slot->heard(true, start + milliseconds(61)));
    EXPECT_EQ(newcomer.slot->answer([&resumed] { resumed = true; }), ConnectionGate::Slot::Turn::queued);
    EXPECT_EQ(gate->answering(), 1);
    EXPECT_EQ(gate->inLine(), 1);
    slots.at("answered").release();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(gate->answering(), 1);
    EXPECT_EQ(gate->inLine(), 0);

    // An answer written before the request was read keeps its place until it is out, then
    // gives way at once while it drains.
    next.slot->waiting([&evicted] { evicted.push_back("next"); });
    ASSERT_TRUE(next.slot->answering());
    late.slot->heard(true, start + milliseconds(62));
    ConnectionGate::Admission filler = gate->admit(start + milliseconds(200));  // the place "answered" gave back
    ASSERT_TRUE(filler.slot);
    EXPECT_FALSE(filler.evicted);
    filler.slot->heard(true, start + milliseconds(201));
    // Nobody reading: no chance to wait for, a newcomer is refused at once.
    EXPECT_EQ(gate->nextChance(start + milliseconds(300)), std::nullopt);
    EXPECT_FALSE(gate->admit(start + milliseconds(300)).slot);
    next.slot->answered();
    ConnectionGate::Admission drained = gate->admit(start + milliseconds(300));
    EXPECT_TRUE(drained.evicted);
    EXPECT_EQ(evicted.back(), "next");
}

}  // namespace
}  // namespace morrowlake
