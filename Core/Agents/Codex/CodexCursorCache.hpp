#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "Core/Agents/Codex/CodexSessionParser.hpp"

namespace morrowlake {

// The Codex reader's cursors in memory, by state key. Bounded to `limit` entries when a store
// keeps the cursors too; without one it is their only record and never trimmed.
class CodexCursorCache {
public:
    static constexpr std::size_t limit = 512;

    explicit CodexCursorCache(bool bounded) : bounded_(bounded) {}

    const CodexSessionParser::State* find(const std::string& key) const;
    // Stores the cursor, then trims: entries other than `key` and the keys of `busy` go
    // first (the oldest-stored first); when only those remain the cache stays over its limit.
    void store(const CodexSessionParser::State& cursor, const std::string& key, const std::set<std::string>& busy);
    void clear();

    std::size_t size() const { return cursors_.size(); }
    bool empty() const { return cursors_.empty(); }
    bool isBounded() const { return bounded_; }
    std::map<std::string, CodexSessionParser::State> snapshot() const;

private:
    struct Slot {
        CodexSessionParser::State cursor;
        unsigned long long stored = 0;
    };

    bool bounded_;
    unsigned long long counter_ = 0;
    std::map<std::string, Slot> cursors_;
};

}  // namespace morrowlake
