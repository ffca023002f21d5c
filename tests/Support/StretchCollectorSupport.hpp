#pragma once

// Shared pieces of the stretch-collector tests: rows as short texts, a switch that makes every
// write of `events` fail, and a gate that holds a fake provider's answer.

#include "Core/Concurrency/AsyncEvent.hpp"
#include "Support/EventFixtures.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>
#include <vector>

namespace morrowlake::testing {

// "<ts>-<last_ts> <source> <key>" of every row of one kind, by id.
inline std::vector<std::string> stretchRows(EventStoreFixture& fixture, const std::string& kind) {
    std::vector<std::string> result;
    for (const Event& event : fixture.rows()) {
        if (std::string(event.kind.rawValue()) != kind) continue;
        result.push_back(std::to_string(event.ts) + "-" + (event.lastTs ? std::to_string(*event.lastTs) : "?") + " " +
                         event.source + " " + event.key.value_or(""));
    }
    return result;
}

// The payload texts of every row of one kind, by id.
inline std::vector<std::string> stretchPayloads(EventStoreFixture& fixture, const std::string& kind) {
    std::vector<std::string> result;
    for (const Event& event : fixture.rows())
        if (std::string(event.kind.rawValue()) == kind) result.push_back(event.payload.value_or(""));
    return result;
}

// True when two rows with the same key cover a common stretch of time (touching ends do not count).
inline bool hasOverlappingRows(EventStoreFixture& fixture) {
    auto rows = fixture.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            const Event& a = rows[i];
            const Event& b = rows[j];
            if (a.kind != b.kind || a.key != b.key) continue;
            int64_t aEnd = a.lastTs.value_or(a.ts), bEnd = b.lastTs.value_or(b.ts);
            if (a.ts < bEnd && b.ts < aEnd) return true;
            if (a.ts == b.ts) return true;
        }
    return false;
}

// While on, every insert into and update of `events` fails as a full disk would.
class FailingWrites {
public:
    explicit FailingWrites(EventStoreFixture& fixture) : fixture_(fixture) {
        fixture_.sql("CREATE TABLE test_failing (flag INTEGER NOT NULL)");
        fixture_.sql("INSERT INTO test_failing (flag) VALUES (0)");
        fixture_.sql("CREATE TRIGGER test_fail_insert BEFORE INSERT ON events WHEN (SELECT flag FROM test_failing) = 1 "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        fixture_.sql("CREATE TRIGGER test_fail_update BEFORE UPDATE ON events WHEN (SELECT flag FROM test_failing) = 1 "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    void set(bool failing) { fixture_.sql("UPDATE test_failing SET flag = ?", {int64_t(failing ? 1 : 0)}); }

private:
    EventStoreFixture& fixture_;
};

// Holds whoever awaits it until opened (a slow provider read).
class Gate {
public:
    void close() { open_->reset(); }
    void open() { open_->set(); }
    bool isOpen() const { return open_->isSet(); }
    int waiting() const { return static_cast<int>(open_->waiting()); }

    asio::awaitable<void> pass() {
        auto open = open_;  // outlives the gate while a pass waits
        co_await open->wait();
    }

private:
    std::shared_ptr<AsyncEvent> open_ = std::make_shared<AsyncEvent>(true);
};

}  // namespace morrowlake::testing
