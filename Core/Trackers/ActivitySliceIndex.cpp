#include "Core/Trackers/ActivitySliceIndex.hpp"

#include <algorithm>

namespace morrowlake {

namespace {

using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;
using List = std::vector<std::size_t>;

std::string makeKey(Kind kind, std::string_view value) {
    std::string key(rawValue(kind));
    key += '|';
    key += value;
    return key;
}

// Each list is appended in position order, so one check keeps it free of repeats.
void append(List& list, std::size_t position) {
    if (list.empty() || list.back() != position) list.push_back(position);
}

using Lists = ActivitySliceIndex::Lists;

List& listOf(Lists& lists, std::string_view value) {
    auto found = lists.find(value);
    if (found == lists.end()) found = lists.emplace(std::string(value), List()).first;
    return found->second;
}

// The websites a website entry of these values takes in besides its own: "b.c" and "c" of "a.b.c".
template <class Visit>
void forEachSuffix(std::string_view website, Visit&& visit) {
    for (std::size_t dot = website.find('.'); dot != std::string::npos; dot = website.find('.', dot + 1)) {
        if (dot + 1 < website.size()) visit(website.substr(dot + 1));
    }
}

// The folders above a path: "/", "/a" and "/a/b" of "/a/b/c.txt".
template <class Visit>
void forEachPrefix(std::string_view path, Visit&& visit) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        visit(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    }
}

class Builder {
public:
    explicit Builder(std::array<Lists, TrackerEntry::allCases.size()>& lists) : lists_(lists) {}

    void add(Kind kind, std::string_view value, std::size_t position) {
        if (value.empty()) return;
        append(listOf(of(kind), value), position);
    }

    // website|a.b.c, website|b.c, website|c.
    void addWebsite(const std::string& website, std::size_t position) {
        for (List* list : websiteLists(website)) append(*list, position);
    }
    const std::vector<List*>& websiteLists(const std::string& website) {
        auto [found, isNew] = websites_.try_emplace(website);
        std::vector<List*>& lists = found->second;
        if (isNew) {
            Lists& sites = of(Kind::website);
            lists.push_back(&listOf(sites, website));
            forEachSuffix(website, [&](std::string_view suffix) { lists.push_back(&listOf(sites, suffix)); });
        }
        return lists;
    }

    // folder|/a/b/c.txt, folder|/, folder|/a, folder|/a/b.
    void addPath(const std::string& path, std::size_t position) {
        for (List* list : pathLists(path)) append(*list, position);
    }
    const std::vector<List*>& pathLists(const std::string& path) {
        auto [found, isNew] = paths_.try_emplace(path);
        std::vector<List*>& lists = found->second;
        if (isNew) {
            Lists& folders = of(Kind::folder);
            lists.push_back(&listOf(folders, path));
            forEachPrefix(path, [&](std::string_view prefix) { lists.push_back(&listOf(folders, prefix)); });
        }
        return lists;
    }

private:
    Lists& of(Kind kind) { return lists_[static_cast<std::size_t>(kind)]; }

    std::array<Lists, TrackerEntry::allCases.size()>& lists_;
    // Lists of the map's nodes, which stay put as it grows.
    std::unordered_map<std::string, std::vector<List*>> websites_;
    std::unordered_map<std::string, std::vector<List*>> paths_;
};

const ActivitySlice& indexedSlice(const std::vector<ActivitySlice>& slices, std::size_t p) { return slices[p]; }
const ActivitySlice& indexedSlice(const std::vector<const ActivitySlice*>& slices, std::size_t p) { return *slices[p]; }

template <class Slices>
void indexSlices(std::array<Lists, TrackerEntry::allCases.size()>& lists, const Slices& slices) {
    Builder builder(lists);
    for (std::size_t p = 0; p < slices.size(); ++p) {
        const ActivitySlice& slice = indexedSlice(slices, p);
        switch (slice.source) {
            case Source::focus:
                builder.add(Kind::app, slice.bundleID, p);
                builder.add(Kind::app, slice.app, p);
                break;
            case Source::agent: builder.add(Kind::agent, agentMatchKey(slice.app), p); break;
            case Source::wifi: builder.add(Kind::wifi, slice.app, p); break;
            case Source::presence: builder.add(Kind::presence, TrackerEntry::activeValue, p); break;
            case Source::passive: builder.add(Kind::presence, TrackerEntry::passiveValue, p); break;
            case Source::microphone:
            case Source::camera:
            case Source::awake: {
                const Kind kind = slice.source == Source::microphone ? Kind::microphone
                                  : slice.source == Source::camera   ? Kind::camera
                                                                     : Kind::awake;
                builder.add(kind, slice.bundleID, p);
                builder.add(kind, slice.app, p);
                break;
            }
            case Source::vpn: builder.add(Kind::vpn, slice.app, p); break;
            case Source::changes:
            case Source::power: break;
        }
        builder.add(Kind::project, slice.groupPath(), p);
        builder.add(Kind::project, slice.project, p);
        if (!slice.website.empty()) builder.addWebsite(slice.website, p);
        if (!slice.path.empty()) builder.addPath(slice.path, p);
    }
}

using Below = ActivitySliceIndex::Below;

// The same over slices given as text indexes: each (kind, text) finds its list once. A slice is
// appended to its own website's and folder's lists alone; the first slice of a website or folder
// names its list under every website and folder above it.
class PackedBuilder {
public:
    PackedBuilder(std::array<Lists, TrackerEntry::allCases.size()>& lists,
                  std::array<Below, TrackerEntry::allCases.size()>& below, const std::vector<std::string>& texts)
        : builder_(lists), lists_(lists), below_(below), texts_(texts) {}

    void add(Kind kind, uint32_t text, std::size_t position) {
        std::vector<List*>& known = known_[static_cast<std::size_t>(kind)];
        if (known.empty()) known.assign(texts_.size(), nullptr);
        List*& list = known[text];
        if (!list) {
            const std::string value = kind == Kind::agent ? agentMatchKey(texts_[text]) : texts_[text];
            list = value.empty() ? &none_ : &listOf(lists_[static_cast<std::size_t>(kind)], value);
        }
        if (list != &none_) append(*list, position);
    }

    void addPresence(std::string_view value, std::size_t position) { builder_.add(Kind::presence, value, position); }

    void addWebsite(uint32_t text, std::size_t position) {
        addOwn(Kind::website, text, position, [](std::string_view value, auto&& visit) { forEachSuffix(value, visit); });
    }
    void addPath(uint32_t text, std::size_t position) {
        addOwn(Kind::folder, text, position, [](std::string_view value, auto&& visit) { forEachPrefix(value, visit); });
    }

private:
    template <class Above>
    void addOwn(Kind kind, uint32_t text, std::size_t position, Above&& above) {
        if (texts_[text].empty()) return;
        std::vector<List*>& known = known_[static_cast<std::size_t>(kind)];
        if (known.empty()) known.assign(texts_.size(), nullptr);
        List*& list = known[text];
        if (!list) {
            const std::string& value = texts_[text];
            list = &listOf(lists_[static_cast<std::size_t>(kind)], value);
            Below& below = below_[static_cast<std::size_t>(kind)];
            above(value, [&](std::string_view outer) {
                if (outer == value) return;  // "/" is its own folder
                auto found = below.find(outer);
                if (found == below.end()) found = below.emplace(std::string(outer), std::vector<const List*>()).first;
                // "//a" names "/" twice in a row.
                if (found->second.empty() || found->second.back() != list) found->second.push_back(list);
            });
        }
        append(*list, position);
    }

    Builder builder_;
    std::array<Lists, TrackerEntry::allCases.size()>& lists_;
    std::array<Below, TrackerEntry::allCases.size()>& below_;
    const std::vector<std::string>& texts_;
    std::array<std::vector<List*>, TrackerEntry::allCases.size()> known_;
    List none_;  // what an empty value finds
};

}  // namespace

ActivitySliceIndex::ActivitySliceIndex(const std::vector<ActivitySlice>& slices) { indexSlices(lists_, slices); }

ActivitySliceIndex::ActivitySliceIndex(const std::vector<std::string>& texts, std::size_t count,
                                       const std::function<std::optional<TextIndexes>(std::size_t)>& of) {
    PackedBuilder builder(lists_, below_, texts);
    for (std::size_t p = 0; p < count; ++p) {
        const std::optional<TextIndexes> slice = of(p);
        if (!slice) continue;
        switch (slice->source) {
            case Source::focus:
                builder.add(Kind::app, slice->bundleID, p);
                builder.add(Kind::app, slice->app, p);
                break;
            case Source::agent: builder.add(Kind::agent, slice->app, p); break;
            case Source::wifi: builder.add(Kind::wifi, slice->app, p); break;
            case Source::presence: builder.addPresence(TrackerEntry::activeValue, p); break;
            case Source::passive: builder.addPresence(TrackerEntry::passiveValue, p); break;
            case Source::microphone:
            case Source::camera:
            case Source::awake: {
                const Kind kind = slice->source == Source::microphone ? Kind::microphone
                                  : slice->source == Source::camera   ? Kind::camera
                                                                      : Kind::awake;
                builder.add(kind, slice->bundleID, p);
                builder.add(kind, slice->app, p);
                break;
            }
            case Source::vpn: builder.add(Kind::vpn, slice->app, p); break;
            case Source::changes:
            case Source::power: break;
        }
        builder.add(Kind::project, slice->unit != noText ? slice->unit : slice->path, p);
        builder.add(Kind::project, slice->project, p);
        builder.addWebsite(slice->website, p);
        builder.addPath(slice->path, p);
    }
}

ActivitySliceIndex::ActivitySliceIndex(const std::vector<const ActivitySlice*>& slices) { indexSlices(lists_, slices); }

namespace {

// The value part of an entry's lookup key.
std::string lookupValue(const TrackerEntry& entry) {
    switch (entry.kind) {
        case Kind::agent: return agentMatchKey(entry.value);
        case Kind::presence:
            return entry.value == TrackerEntry::passiveValue ? TrackerEntry::passiveValue : TrackerEntry::activeValue;
        default: return entry.value;
    }
}

}  // namespace

std::string ActivitySliceIndex::lookupKey(const TrackerEntry& entry) { return makeKey(entry.kind, lookupValue(entry)); }

std::size_t ActivitySliceIndex::keyCount() const {
    std::size_t count = 0;
    for (std::size_t kind = 0; kind < lists_.size(); ++kind) {
        count += lists_[kind].size();
        for (const auto& [value, lists] : below_[kind]) count += lists_[kind].count(value) == 0 ? 1 : 0;
    }
    return count;
}

std::vector<std::string> ActivitySliceIndex::keys() const {
    std::vector<std::string> keys;
    keys.reserve(keyCount());
    for (std::size_t kind = 0; kind < lists_.size(); ++kind) {
        for (const auto& [value, list] : lists_[kind]) keys.push_back(makeKey(static_cast<Kind>(kind), value));
        for (const auto& [value, lists] : below_[kind]) {
            if (lists_[kind].count(value) == 0) keys.push_back(makeKey(static_cast<Kind>(kind), value));
        }
    }
    return keys;
}

template <class Slices>
std::vector<std::size_t> ActivitySliceIndex::positionsIn(const TrackerEntry& entry, const Slices& slices) const {
    if (entry.value.empty()) {
        // No key is made of an empty value: the rule itself answers.
        std::vector<std::size_t> found;
        for (std::size_t p = 0; p < slices.size(); ++p) {
            if (entry.matches(indexedSlice(slices, p))) found.push_back(p);
        }
        return found;
    }
    if (below_[static_cast<std::size_t>(entry.kind)].empty()) {
        const std::vector<std::size_t>* list = listOf(entry);
        return list ? *list : std::vector<std::size_t>{};
    }
    std::vector<uint32_t> found;
    const bool several = appendPositions(entry, found) > 1;
    if (several) std::sort(found.begin(), found.end());
    return std::vector<std::size_t>(found.begin(), found.end());
}

const std::vector<std::size_t>* ActivitySliceIndex::listOf(const TrackerEntry& entry) const {
    // A power entry has no key and so matches nothing, as the rule says.
    const Lists& lists = lists_[static_cast<std::size_t>(entry.kind)];
    auto found = lists.find(lookupValue(entry));
    return found == lists.end() ? nullptr : &found->second;
}

std::size_t ActivitySliceIndex::appendPositions(const TrackerEntry& entry, std::vector<uint32_t>& into) const {
    const std::string value = lookupValue(entry);
    std::size_t count = 0;
    auto add = [&](const List& list) {
        into.reserve(into.size() + list.size());
        for (std::size_t p : list) into.push_back(static_cast<uint32_t>(p));
        ++count;
    };
    const Lists& lists = lists_[static_cast<std::size_t>(entry.kind)];
    if (auto found = lists.find(value); found != lists.end()) add(found->second);
    const Below& below = below_[static_cast<std::size_t>(entry.kind)];
    if (auto found = below.find(value); found != below.end()) {
        for (const List* list : found->second) add(*list);
    }
    return count;
}

template <class Slices>
std::vector<std::size_t> ActivitySliceIndex::mergedPositions(const std::vector<TrackerEntry>& entries,
                                                             const Slices& slices) const {
    if (entries.empty()) return {};
    if (entries.size() == 1) return positions(entries.front(), slices);
    std::vector<std::size_t> merged;
    for (const TrackerEntry& entry : entries) {
        std::vector<std::size_t> found = positions(entry, slices);
        merged.insert(merged.end(), found.begin(), found.end());
    }
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

std::vector<std::size_t> ActivitySliceIndex::positions(const TrackerEntry& entry,
                                                       const std::vector<ActivitySlice>& slices) const {
    return positionsIn(entry, slices);
}

std::vector<std::size_t> ActivitySliceIndex::positions(const TrackerEntry& entry,
                                                       const std::vector<const ActivitySlice*>& slices) const {
    return positionsIn(entry, slices);
}

std::vector<std::size_t> ActivitySliceIndex::positions(const std::vector<TrackerEntry>& entries,
                                                       const std::vector<ActivitySlice>& slices) const {
    return mergedPositions(entries, slices);
}

std::vector<std::size_t> ActivitySliceIndex::positions(const std::vector<TrackerEntry>& entries,
                                                       const std::vector<const ActivitySlice*>& slices) const {
    return mergedPositions(entries, slices);
}

std::vector<ActivitySlice> ActivitySliceIndex::matching(const std::vector<TrackerEntry>& entries,
                                                        const std::vector<ActivitySlice>& slices) const {
    std::vector<ActivitySlice> matched;
    for (std::size_t p : positions(entries, slices)) matched.push_back(slices[p]);
    return matched;
}

}  // namespace morrowlake
