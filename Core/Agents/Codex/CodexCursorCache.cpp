#include "Core/Agents/Codex/CodexCursorCache.hpp"

namespace morrowlake {

const CodexSessionParser::State* CodexCursorCache::find(const std::string& key) const {
    auto found = cursors_.find(key);
    return found == cursors_.end() ? nullptr : &found->second.cursor;
}

void CodexCursorCache::store(const CodexSessionParser::State& cursor, const std::string& key,
                             const std::set<std::string>& busy) {
    cursors_[key] = Slot{cursor, ++counter_};
    if (!bounded_) return;
    while (cursors_.size() > limit) {
        auto victim = cursors_.end();
        for (auto it = cursors_.begin(); it != cursors_.end(); ++it) {
            if (it->first == key || busy.count(it->first)) continue;
            if (victim == cursors_.end() || it->second.stored < victim->second.stored) victim = it;
        }
        if (victim == cursors_.end()) return;
        cursors_.erase(victim);
    }
}

void CodexCursorCache::clear() { cursors_.clear(); }

std::map<std::string, CodexSessionParser::State> CodexCursorCache::snapshot() const {
    std::map<std::string, CodexSessionParser::State> copy;
    for (const auto& [key, slot] : cursors_) copy.emplace(key, slot.cursor);
    return copy;
}

}  // namespace morrowlake
