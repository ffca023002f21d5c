#include "Access/HTTPConnection.hpp"

#include <gtest/gtest.h>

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
    const std::string head8192 = "GET /" + std::string(8192 - 5, 'a');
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
    EXPECT_EQ(outcome.reason, "Negative Content-Length.");
    EXPECT_EQ(outcome.answer.bodyString().find("Negative"), std::string::npos);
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
    auto gate = std::make_shared<ConnectionGate>(2);
    std::optional<ConnectionGate::Slot> first = gate->admit().slot;
    std::optional<ConnectionGate::Slot> second = gate->admit().slot;
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(gate->admit().slot);  // neither waits for a request yet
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
}

TEST(ConnectionGateTest, ANewcomerTakesTheSlotOfTheConnectionWaitingLongest) {
    auto gate = std::make_shared<ConnectionGate>(3);
    std::vector<std::string> evicted;
    std::vector<ConnectionGate::Slot> slots;
    for (const char* name : {"answered", "early", "late"}) {
        slots.push_back(std::move(*gate->admit().slot));
        slots.back().waiting([&evicted, name] { evicted.push_back(name); });
    }
    EXPECT_TRUE(slots[0].answering());

    // The oldest waiting one goes, not the older one being answered; its action runs once.
    ConnectionGate::Admission newcomer = gate->admit();
    ASSERT_TRUE(newcomer.slot);
    EXPECT_TRUE(newcomer.evicted);
    EXPECT_EQ(evicted, std::vector<std::string>{"early"});
    EXPECT_EQ(gate->open(), 3);
    EXPECT_FALSE(slots[1].isHeld());
    // Too late to answer, and its release gives nothing back.
    EXPECT_FALSE(slots[1].answering());
    slots[1].release();
    EXPECT_EQ(gate->open(), 3);

    // A connection answered early waits again while it drains, and may then give way.
    ConnectionGate::Admission again = gate->admit();
    EXPECT_EQ(evicted, (std::vector<std::string>{"early", "late"}));
    newcomer.slot->waiting([&evicted] { evicted.push_back("newcomer"); });
    again.slot->answering();
    ConnectionGate::Admission third = gate->admit();
    EXPECT_TRUE(third.evicted);
    EXPECT_EQ(evicted, (std::vector<std::string>{"early", "late", "newcomer"}));

    // Everyone being answered: refused, and nothing runs.
    ConnectionGate::Admission refused = gate->admit();
    EXPECT_FALSE(refused.slot);
    EXPECT_FALSE(refused.evicted);
    EXPECT_EQ(evicted.size(), 3u);
    EXPECT_EQ(gate->open(), 3);
}

}  // namespace
}  // namespace morrowlake
