#include "Core/Places/DayPlaces.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Days/DayJSON.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Places/PlaceAppearance.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

namespace {

using Kind = DayPlaces::Place::Kind;
using json = nlohmann::json;

constexpr std::string_view pathSeparator = "\x1F";

// Valid UTF-8 first, so the cut counts the characters the stored text will hold.
std::string cleanText(std::string_view text, int64_t limit) {
    return Trim::clamp(platform::text::validUTF8(text), limit);
}

int64_t atLeastZero(int64_t value) { return std::max<int64_t>(0, value); }

std::string otherLabel(int64_t folded, const Locale& locale) {
    std::string label = "Other \u00B7 " + CountFormatting::count(folded, locale) + " place";
    if (folded != 1) label += "s";
    return label;
}

// MARK: encoding

void putPositive(json& object, const char* key, int64_t value) {
    if (value > 0) object[key] = value;
}

json encoded(const DayPlaces::Place& place) {
    json object = json::object();
    object["l"] = place.label;
    object["k"] = DayPlaces::Place::kindText(place.kind);
    if (!place.path.empty()) object["p"] = place.path;
    putPositive(object, "h", place.here);
    putPositive(object, "a", place.away);
    putPositive(object, "g", place.agent);
    putPositive(object, "f", place.folded);
    putPositive(object, "b", place.boundary);
    if (!place.marks.empty()) object["m"] = place.marks;
    if (!place.members.empty()) {
        json members = json::array();
        for (const DayPlaces::Place::Member& member : place.members) {
            json entry = json::object();
            entry["l"] = member.label;
            putPositive(entry, "h", member.here);
            putPositive(entry, "a", member.away);
            putPositive(entry, "g", member.agent);
            members.push_back(std::move(entry));
        }
        object["mb"] = std::move(members);
    }
    if (!place.flags.isEmpty()) object["fl"] = place.flags.rawValue;
    return object;
}

json encoded(const DayPlaces::Tree& tree) {
    json object = json::object();
    if (!tree.places.empty()) {
        json places = json::array();
        for (const DayPlaces::Place& place : tree.places) places.push_back(encoded(place));
        object["p"] = std::move(places);
    }
    putPositive(object, "h", tree.here);
    putPositive(object, "a", tree.away);
    putPositive(object, "g", tree.agent);
    return object;
}

json encoded(const DayPlaces::Span& span) {
    json object = json::object();
    object["s"] = span.start;
    object["e"] = span.end;
    object["t"] = span.state.rawValue();
    if (span.reason) object["r"] = *span.reason;
    return object;
}

json encoded(const DayPlaces& places) {
    json object = json::object();
    object["schema"] = places.schema;
    object["d"] = places.date;
    object["c"] = encoded(places.changes);
    object["t"] = encoded(places.attention);
    object["w"] = encoded(places.websites);
    object["a"] = encoded(places.agents);
    json presence = json::array();
    for (const DayPlaces::Span& span : places.presence) presence.push_back(encoded(span));
    object["pr"] = std::move(presence);
    const DayPlaces::Totals& totals = places.totals;
    object["tt"] = json{{"active_s", totals.activeSeconds},     {"changes", totals.changes},
                        {"agent_s", totals.agentSeconds},       {"agent_cover_s", totals.agentCoverageSeconds},
                        {"attn_s", totals.attentionSeconds},    {"hidden_s", totals.hiddenSeconds},
                        {"prompts", totals.prompts}};
    if (places.fingerprint) object["fp"] = *places.fingerprint;
    return object;
}

// MARK: decoding

int64_t countOr0(const json& object, const char* key, const std::string& path) {
    const json* value = DayJSON::optional(object, key);
    return value ? atLeastZero(DayJSON::integer(*value, DayJSON::member(path, key))) : 0;
}

std::string textOr(const json& object, const char* key, const std::string& path) {
    const json* value = DayJSON::optional(object, key);
    return value ? DayJSON::text(*value, DayJSON::member(path, key)) : std::string();
}

template <class Body>
void eachElement(const json& object, const char* key, const std::string& path, Body body) {
    const json* value = DayJSON::optional(object, key);
    if (!value) return;
    const std::string listPath = DayJSON::member(path, key);
    if (!value->is_array()) throw DayRecordError::undecodable(listPath + " is not a list");
    for (size_t i = 0; i < value->size(); ++i) body((*value)[i], DayJSON::element(listPath, i));
}

DayPlaces::Place::Member decodedMember(const json& value, const std::string& path) {
    DayJSON::object(value, path);
    return DayPlaces::Place::Member(textOr(value, "l", path), countOr0(value, "h", path), countOr0(value, "a", path),
                                    countOr0(value, "g", path));
}

DayPlaces::Place decodedPlace(const json& value, const std::string& path) {
    DayJSON::object(value, path);
    Kind kind = Kind::place;
    if (const json* text = DayJSON::optional(value, "k")) {
        const std::string word = DayJSON::text(*text, DayJSON::member(path, "k"));
        std::optional<Kind> known = DayPlaces::Place::kindFromText(word);
        if (!known) throw DayRecordError::undecodable(DayJSON::member(path, "k") + " is no place kind");
        kind = *known;
    }
    std::vector<std::string> parts;
    if (const json* list = DayJSON::optional(value, "p")) parts = DayJSON::texts(*list, DayJSON::member(path, "p"));
    std::vector<DayPlaces::Place::Member> members;
    eachElement(value, "mb", path, [&](const json& member, const std::string& memberPath) {
        members.push_back(decodedMember(member, memberPath));
    });
    ChangeFlags flags;
    if (const json* bits = DayJSON::optional(value, "fl")) flags = bits->get<ChangeFlags>();
    return DayPlaces::Place(textOr(value, "l", path), parts, kind, countOr0(value, "h", path),
                            countOr0(value, "a", path), countOr0(value, "g", path), countOr0(value, "f", path),
                            textOr(value, "m", path), std::move(members), flags, countOr0(value, "b", path));
}

DayPlaces::Tree decodedTree(const json& object, const char* key) {
    const json* value = DayJSON::optional(object, key);
    if (!value) return {};
    const std::string path = DayJSON::member("", key);
    DayJSON::object(*value, path);
    std::vector<DayPlaces::Place> places;
    eachElement(*value, "p", path, [&](const json& place, const std::string& placePath) {
        places.push_back(decodedPlace(place, placePath));
    });
    return DayPlaces::Tree(std::move(places), countOr0(*value, "h", path), countOr0(*value, "a", path),
                           countOr0(*value, "g", path));
}

DayPlaces::Span decodedSpan(const json& value, const std::string& path) {
    DayJSON::object(value, path);
    auto bound = [&](const char* key) {
        const json* number = DayJSON::optional(value, key);
        return number ? DayJSON::integer(*number, DayJSON::member(path, key)) : 0;
    };
    PresenceState state = PresenceState::idle;
    if (const json* text = DayJSON::optional(value, "t")) {
        std::optional<PresenceState> known =
            PresenceState::fromRawValue(DayJSON::text(*text, DayJSON::member(path, "t")));
        if (!known) throw DayRecordError::undecodable(DayJSON::member(path, "t") + " is no presence state");
        state = *known;
    }
    std::optional<std::string> reason;
    if (const json* text = DayJSON::optional(value, "r")) reason = DayJSON::text(*text, DayJSON::member(path, "r"));
    return DayPlaces::Span(bound("s"), bound("e"), state, std::move(reason));
}

DayPlaces::Totals decodedTotals(const json& object) {
    const json* value = DayJSON::optional(object, "tt");
    if (!value) return {};
    const std::string path = DayJSON::member("", "tt");
    DayJSON::object(*value, path);
    auto count = [&](const char* key) { return countOr0(*value, key, path); };
    return DayPlaces::Totals(count("active_s"), count("changes"), count("agent_s"), count("agent_cover_s"),
                             count("attn_s"), count("hidden_s"), count("prompts"));
}

// MARK: attention separation

bool isHostLike(const std::string& text) { return PlaceAppearance::looksLikeHost(text); }

int digitAt(const std::string& marks, size_t index) {
    if (index >= marks.size()) return 0;
    const char c = marks[index];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string strongerMarks(const std::string& a, const std::string& b) {
    std::string result(std::max(a.size(), b.size()), '0');
    for (size_t i = 0; i < result.size(); ++i) result[i] = static_cast<char>('0' + std::max(digitAt(a, i), digitAt(b, i)));
    return result;
}

// Rows merged by key in the order they are met, read back sorted by id.
class MergedRows {
public:
    void add(DayPlaces::Place candidate, std::string key) {
        auto found = rows_.find(key);
        if (found == rows_.end()) {
            rows_.emplace(std::move(key), std::move(candidate));
            return;
        }
        DayPlaces::Place& row = found->second;
        row.here += candidate.here;
        row.away += candidate.away;
        row.agent += candidate.agent;
        row.marks = strongerMarks(row.marks, candidate.marks);
    }

    std::vector<DayPlaces::Place> sortedByID() const {
        std::vector<std::pair<std::string, const DayPlaces::Place*>> order;
        order.reserve(rows_.size());
        for (const auto& [key, row] : rows_) order.emplace_back(row.id(), &row);
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<DayPlaces::Place> result;
        result.reserve(order.size());
        for (const auto& entry : order) result.push_back(*entry.second);
        return result;
    }

private:
    std::map<std::string, DayPlaces::Place> rows_;
};

DayPlaces::Place reduced(const DayPlaces::Place& row, const std::string& part) {
    DayPlaces::Place candidate = row;
    candidate.label = part;
    candidate.path = {part};
    candidate.kind = Kind::place;
    candidate.members.clear();
    candidate.boundary = 0;
    return candidate;
}

// MARK: fitting

size_t decimalBytes(int64_t value) {
    std::array<char, 24> digits{};
    return static_cast<size_t>(std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr - digits.data());
}

// The quoted text's bytes when it holds nothing the encoder escapes or replaces.
std::optional<size_t> plainStringBytes(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') return std::nullopt;
    }
    return text.size() + 2;
}

// A record holds a span for each change of presence: sized from its fields, as its text
// {"e":…,"r":…,"s":…,"t":…} comes out, without building it; other texts are encoded.
size_t spanBytes(const DayPlaces::Span& span) {
    std::optional<size_t> state = plainStringBytes(span.state.rawValue());
    std::optional<size_t> reason = span.reason ? plainStringBytes(*span.reason) : std::optional<size_t>(0);
    if (!state || !reason) return Trim::compactJSON(encoded(span)).size() + 1;  // and its comma
    // Braces, each member's quoted key and colon, the commas between members.
    size_t bytes = 2 + 4 + decimalBytes(span.end) + 1 + 4 + decimalBytes(span.start) + 1 + 4 + *state;
    if (span.reason) bytes += 4 + *reason + 1;
    return bytes + 1;  // and its comma
}

}  // namespace

// MARK: PresenceState

std::optional<PresenceState> PresenceState::fromRawValue(std::string_view raw) {
    for (PresenceState state : allCases())
        if (state.rawValue() == raw) return state;
    return std::nullopt;
}

const std::array<PresenceState, 4>& PresenceState::allCases() {
    static constexpr std::array<PresenceState, 4> cases{active, idle, locked, asleep};
    return cases;
}

std::string_view PresenceState::rawValue() const {
    switch (value) {
        case active: return "active";
        case idle: return "idle";
        case locked: return "locked";
        case asleep: return "asleep";
    }
    return "idle";
}

std::string_view PresenceState::displayName() const {
    switch (value) {
        case active: return "Active";
        case idle: return "Idle";
        case locked: return "Locked";
        case asleep: return "Asleep";
    }
    return "Idle";
}

// MARK: values

DayPlaces::Place::Member::Member(std::string_view label, int64_t here, int64_t away, int64_t agent)
    : label(cleanText(label, maxMemberLabelLength)), here(atLeastZero(here)), away(atLeastZero(away)),
      agent(atLeastZero(agent)) {}

DayPlaces::Place::Place(std::string_view label, const std::vector<std::string>& path, Kind kind, int64_t here,
                        int64_t away, int64_t agent, int64_t folded, std::string marks, std::vector<Member> members,
                        ChangeFlags flags, int64_t boundary)
    : label(cleanText(label, maxLabelLength)),
      kind(kind),
      here(atLeastZero(here)),
      away(atLeastZero(away)),
      agent(atLeastZero(agent)),
      folded(atLeastZero(folded)),
      marks(std::move(marks)),
      members(std::move(members)),
      flags(flags),
      boundary(atLeastZero(boundary)) {
    this->path.reserve(path.size());
    for (const std::string& part : path) this->path.push_back(cleanText(part, maxPathPartLength));
}

std::string_view DayPlaces::Place::kindText(Kind kind) {
    switch (kind) {
        case Kind::place: return "place";
        case Kind::nodeOther: return "node_other";
        case Kind::cluster: return "cluster";
        case Kind::other: return "other";
        case Kind::background: return "background";
    }
    return "place";
}

std::optional<DayPlaces::Place::Kind> DayPlaces::Place::kindFromText(std::string_view text) {
    for (Kind kind : {Kind::place, Kind::nodeOther, Kind::cluster, Kind::other, Kind::background})
        if (kindText(kind) == text) return kind;
    return std::nullopt;
}

std::string DayPlaces::Place::id() const {
    std::string text(kindText(kind));
    text += '|';
    if (path.empty()) return text + label;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) text += pathSeparator;
        text += path[i];
    }
    return text;
}

PlaceWeight DayPlaces::Place::weight() const {
    const auto h = static_cast<double>(here), a = static_cast<double>(away), g = static_cast<double>(agent);
    return PlaceWeight(h, a, g, std::min(std::max(g - h, 0.0), std::max(a, 0.0)));
}

int DayPlaces::Place::mark(int slot) const {
    if (slot < 0) return 0;
    return digitAt(marks, static_cast<size_t>(slot));
}

DayPlaces::Tree::Tree(std::vector<Place> places, int64_t here, int64_t away, int64_t agent)
    : places(std::move(places)), here(atLeastZero(here)), away(atLeastZero(away)), agent(atLeastZero(agent)) {}

bool DayPlaces::Tree::isEmpty() const { return places.empty() && here + away == 0; }

std::vector<DayPlaces::Place> DayPlaces::Tree::named() const {
    std::vector<Place> result;
    for (const Place& place : places)
        if (place.isNamed()) result.push_back(place);
    return result;
}

std::optional<DayPlaces::Place> DayPlaces::Tree::other() const {
    for (const Place& place : places)
        if (place.kind == Kind::other) return place;
    return std::nullopt;
}

std::optional<DayPlaces::Place> DayPlaces::Tree::background() const {
    for (const Place& place : places)
        if (place.kind == Kind::background) return place;
    return std::nullopt;
}

RolledPlaces::PathSet DayPlaces::Tree::shownPaths() const {
    RolledPlaces::PathSet paths;
    for (const Place& place : places)
        if (Place::countsAsShown(place.kind)) paths.insert(place.path);
    return paths;
}

std::string DayPlaces::Span::id() const { return std::to_string(start) + "-" + std::string(state.rawValue()); }

DayPlaces::Totals::Totals(int64_t activeSeconds, int64_t changes, int64_t agentSeconds, int64_t agentCoverageSeconds,
                          int64_t attentionSeconds, int64_t hiddenSeconds, int64_t prompts)
    : activeSeconds(atLeastZero(activeSeconds)),
      changes(atLeastZero(changes)),
      agentSeconds(atLeastZero(agentSeconds)),
      agentCoverageSeconds(atLeastZero(agentCoverageSeconds)),
      attentionSeconds(atLeastZero(attentionSeconds)),
      hiddenSeconds(atLeastZero(hiddenSeconds)),
      prompts(atLeastZero(prompts)) {}

DayPlaces::DayPlaces(int64_t schema, std::string date, Tree changes, Tree attention, Tree websites, Tree agents,
                     std::vector<Span> presence, Totals totals, std::optional<DayFingerprint> fingerprint)
    : schema(schema),
      date(std::move(date)),
      changes(std::move(changes)),
      websites(std::move(websites)),
      attention(std::move(attention)),
      agents(std::move(agents)),
      presence(std::move(presence)),
      totals(totals),
      fingerprint(fingerprint) {}

// MARK: JSON

DayPlaces DayPlaces::fromJSON(std::string_view text) {
    const json value = DayJSON::parse(text);
    DayJSON::object(value, "");
    int64_t schema = 1;
    if (const json* number = DayJSON::optional(value, "schema")) schema = DayJSON::integer(*number, "\"schema\"");
    std::vector<Span> presence;
    eachElement(value, "pr", "", [&](const json& span, const std::string& path) {
        presence.push_back(decodedSpan(span, path));
    });
    std::optional<DayFingerprint> fingerprint;
    if (const json* print = DayJSON::optional(value, "fp")) fingerprint = print->get<DayFingerprint>();
    return DayPlaces(schema, textOr(value, "d", ""), decodedTree(value, "c"), decodedTree(value, "t"),
                     decodedTree(value, "w"), decodedTree(value, "a"), std::move(presence), decodedTotals(value),
                     fingerprint);
}

std::string DayPlaces::jsonString(const Locale& locale) const {
    return Trim::compactJSON(encoded(fitted(maxEncodedBytes, locale)));
}

std::string DayPlaces::wholeJSON() const { return Trim::compactJSON(encoded(*this)); }

size_t DayPlaces::encodedByteCount() const {
    try {
        return Trim::compactJSON(encoded(*this)).size();
    } catch (const std::exception&) {
        return 0;
    }
}

// MARK: views

DayPlaces::Tree DayPlaces::tree(PlaceTreeKind kind) const {
    switch (kind.value) {
        case PlaceTreeKind::changes: return changes;
        case PlaceTreeKind::attention: return separatedAttention(false);
        case PlaceTreeKind::websites: return separatedAttention(true);
        case PlaceTreeKind::agents: return agents;
    }
    return changes;
}

DayPlaces::Tree DayPlaces::separatedAttention(bool websitesView) const {
    if (schema >= 3) return websitesView ? websites : attention;
    MergedRows merged;
    if (websitesView) {
        std::vector<Place> rows = attention.places;
        for (const Place& row : attention.places) {
            if (row.kind != Kind::cluster || row.path.size() != 1) continue;
            for (const Place::Member& member : row.members) {
                if (!isHostLike(member.label)) continue;
                rows.emplace_back(member.label, std::vector<std::string>{row.path[0], member.label}, Kind::place,
                                  member.here, member.away, member.agent, 0, "", std::vector<Place::Member>{},
                                  ChangeFlags(), 0);
            }
        }
        for (const Place& row : rows) {
            if (row.kind == Kind::other || row.kind == Kind::background) continue;
            if (row.path.size() < 2 || !isHostLike(row.path[1])) continue;
            merged.add(reduced(row, row.path[1]), "place|" + row.path[1]);
        }
        std::vector<Place> places = merged.sortedByID();
        int64_t here = 0, away = 0, agent = 0;
        for (const Place& place : places) {
            here += place.here;
            away += place.away;
            agent += place.agent;
        }
        return Tree(std::move(places), here, away, agent);
    }
    for (const Place& row : attention.places) {
        if (row.isNamed() && !row.path.empty()) {
            merged.add(reduced(row, row.path[0]), "place|" + row.path[0]);
        } else {
            Place candidate = row;
            candidate.members.clear();
            candidate.boundary = 0;
            std::string key = candidate.id();
            merged.add(std::move(candidate), std::move(key));
        }
    }
    return Tree(merged.sortedByID(), attention.here, attention.away, attention.agent);
}

bool DayPlaces::isEmpty() const { return treesEmpty() && presence.empty(); }

bool DayPlaces::treesEmpty() const {
    return changes.isEmpty() && attention.isEmpty() && websites.isEmpty() && agents.isEmpty();
}

int64_t DayPlaces::seconds(PresenceState state) const {
    int64_t total = 0;
    for (const Span& span : presence)
        if (span.state == state) total += span.seconds();
    return total;
}

// MARK: fitting

namespace {

// The kind with at least `minimumNamed` named rows whose tree weighs most; ties go to the
// kind whose text sorts first.
std::optional<PlaceTreeKind> heaviestTree(const DayPlaces& places, size_t minimumNamed) {
    std::optional<PlaceTreeKind> best;
    int64_t bestTotal = 0;
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
        const DayPlaces::Tree tree = places.tree(kind);
        const auto named = static_cast<size_t>(
            std::count_if(tree.places.begin(), tree.places.end(), [](const DayPlaces::Place& p) { return p.isNamed(); }));
        if (named < minimumNamed) continue;
        if (!best || tree.total() > bestTotal || (tree.total() == bestTotal && kind.rawValue() < best->rawValue())) {
            best = kind;
            bestTotal = tree.total();
        }
    }
    return best;
}

// Drops spans from the end until their bytes cover `excess`, keeping at least `keep`; the
// bytes freed.
size_t dropSpans(std::vector<DayPlaces::Span>& presence, size_t excess, size_t keep) {
    size_t freed = 0;
    while (presence.size() > keep && freed < excess) {
        freed += spanBytes(presence.back());
        presence.pop_back();
    }
    return freed;
}

const DayPlaces::Tree& storedTree(const DayPlaces& places, PlaceTreeKind kind) {
    switch (kind.value) {
        case PlaceTreeKind::changes: return places.changes;
        case PlaceTreeKind::attention: return places.attention;
        case PlaceTreeKind::websites: return places.websites;
        case PlaceTreeKind::agents: return places.agents;
    }
    return places.changes;
}

// The size of a record's text kept by parts while it is fitted: a compact object's text is
// its members' texts in key order, so the text of the record without trees and spans, each
// tree's own and each span's add up to the whole, and a step encodes only what it changed.
class EncodedSize {
public:
    explicit EncodedSize(const DayPlaces& places) {
        const DayPlaces frame(places.schema, places.date, {}, {}, {}, {}, {}, places.totals, places.fingerprint);
        frame_ = Trim::compactJSON(encoded(frame)).size();
        emptyTree_ = Trim::compactJSON(encoded(DayPlaces::Tree())).size();
        for (PlaceTreeKind kind : PlaceTreeKind::allCases()) retree(places, kind);
        spans_ = places.presence.size();
        for (const DayPlaces::Span& span : places.presence) spanBytes_ += spanBytes(span);
    }

    // A tree whose text does not encode leaves the whole without a size, as encodedByteCount has it.
    void retree(const DayPlaces& places, PlaceTreeKind kind) {
        try {
            trees_[static_cast<size_t>(kind.value)] = Trim::compactJSON(encoded(storedTree(places, kind))).size();
        } catch (const std::exception&) {
            failed_ = true;
        }
    }
    void dropped(size_t bytes, size_t remaining) {
        spanBytes_ -= bytes;
        spans_ = remaining;
    }

    // 0 for a text that does not encode.
    size_t total() const {
        if (failed_) return 0;
        size_t size = frame_;
        for (size_t tree : trees_) size += tree - emptyTree_;
        // "[]" stands in the frame; n spans take their texts and n - 1 commas.
        if (spans_ > 0) size += spanBytes_ - 1;
        return size;
    }

private:
    size_t frame_ = 0;
    size_t emptyTree_ = 0;
    std::array<size_t, 4> trees_{};
    size_t spans_ = 0;
    size_t spanBytes_ = 0;  // each span's text and a comma
    bool failed_ = false;
};

}  // namespace

std::optional<PlaceTreeKind> DayPlaces::heaviestTrimmableTree() const { return heaviestTree(*this, 2); }

void DayPlaces::trimWeakestPlace(PlaceTreeKind kind, const Locale& locale) {
    Tree current = tree(kind);
    std::vector<Place>& rows = current.places;
    std::optional<size_t> weakest;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].isNamed()) continue;
        if (!weakest || rows[i].total() < rows[*weakest].total() ||
            (rows[i].total() == rows[*weakest].total() && rows[i].label > rows[*weakest].label)) {
            weakest = i;
        }
    }
    if (!weakest) return;
    const Place removed = rows[*weakest];
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*weakest));
    const int64_t folded = std::max<int64_t>(removed.folded, 1);

    auto other = std::find_if(rows.begin(), rows.end(), [](const Place& p) { return p.kind == Kind::other; });
    if (other != rows.end()) {
        other->here += removed.here;
        other->away += removed.away;
        other->agent += removed.agent;
        other->folded += folded;
        other->label = otherLabel(other->folded, locale);
    } else {
        Place row(otherLabel(folded, locale), {}, Kind::other, removed.here, removed.away, removed.agent, folded, "", {},
                  ChangeFlags(), 0);
        // Other comes before Background, as the roll-up orders them.
        auto background = std::find_if(rows.begin(), rows.end(), [](const Place& p) { return p.kind == Kind::background; });
        rows.insert(background, std::move(row));
    }
    switch (kind.value) {
        case PlaceTreeKind::changes: changes = std::move(current); break;
        case PlaceTreeKind::attention: attention = std::move(current); break;
        case PlaceTreeKind::websites: websites = std::move(current); break;
        case PlaceTreeKind::agents: agents = std::move(current); break;
    }
}

DayPlaces DayPlaces::fitted(size_t maxBytes, const Locale& locale, int* steps) const {
    DayPlaces copy = *this;
    int taken = 0;
    // Older records keep websites inside attention: trimming the rebuilt views would write
    // them over the stored trees.
    if (copy.schema >= currentSchema) {
        std::optional<EncodedSize> parts;
        try {
            parts.emplace(copy);
        } catch (const std::exception&) {
        }
        size_t size = parts ? parts->total() : 0;
        // Every step removes a row or spans, so the loop ends. Spans go in one batch whose
        // bytes cover the excess: the same spans as one at a time.
        while (size > maxBytes && size != 0) {
            if (std::optional<PlaceTreeKind> kind = copy.heaviestTrimmableTree()) {
                copy.trimWeakestPlace(*kind, locale);
                parts->retree(copy, *kind);
            } else if (copy.presence.size() > 2) {
                parts->dropped(dropSpans(copy.presence, size - maxBytes, 2), copy.presence.size());
            } else if (std::optional<PlaceTreeKind> last = heaviestTree(copy, 1)) {
                copy.trimWeakestPlace(*last, locale);
                parts->retree(copy, *last);
            } else if (!copy.presence.empty()) {
                parts->dropped(dropSpans(copy.presence, size - maxBytes, 0), copy.presence.size());
            } else {
                break;
            }
            ++taken;
            size = parts->total();
        }
    }
    if (steps) *steps = taken;
    return copy;
}

}  // namespace morrowlake
