#include "Core/Activity/DayResultStore.hpp"

#include <algorithm>
#include <exception>
#include <span>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Foundation/ByteCoding.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"

namespace morrowlake {

namespace {

// The form's own version, besides the key's prefix: a record of another form does not decode.
constexpr uint64_t formVersion = 1;
constexpr uint64_t noText = 0;

// The slices' texts, each written once: a heavy day's change slices share a few thousand paths.
class TextTable {
public:
    uint64_t index(const std::string& text) {
        auto [found, added] = indexes_.try_emplace(text, texts_.size());
        if (added) texts_.push_back(&found->first);
        return found->second;
    }
    uint64_t optionalIndex(const std::optional<std::string>& text) { return text ? index(*text) + 1 : noText; }
    void write(ByteWriter& out) const {
        out.unsignedValue(texts_.size());
        for (const std::string* text : texts_) out.text(*text);
    }

private:
    std::unordered_map<std::string, uint64_t> indexes_;
    std::vector<const std::string*> texts_;
};

void encodeSlices(ByteWriter& out, std::span<const ActivitySlice> slices) {
    TextTable table;
    ByteWriter body;
    body.unsignedValue(slices.size());
    for (const ActivitySlice& slice : slices) {
        body.unsignedValue(static_cast<uint64_t>(slice.source));
        body.signedValue(slice.start);
        body.signedValue(slice.end - slice.start);
        for (const std::string* text : {&slice.app, &slice.bundleID, &slice.website, &slice.path, &slice.project})
            body.unsignedValue(table.index(*text));
        body.unsignedValue(table.optionalIndex(slice.unit));
        body.signedValue(slice.changes);
        body.unsignedValue(table.optionalIndex(slice.detail));
    }
    table.write(out);
    out.raw(body.bytes());
}

std::vector<ActivitySlice> decodeSlices(ByteReader& in) {
    std::vector<std::string> texts(in.count(in.remaining()));
    for (std::string& text : texts) text = std::string(in.text());
    auto text = [&]() -> const std::string& { return texts[in.count(texts.size() - 1)]; };
    auto optionalText = [&]() -> std::optional<std::string> {
        const size_t index = in.count(texts.size());
        if (index == noText) return std::nullopt;
        return texts[index - 1];
    };
    std::vector<ActivitySlice> slices(in.count(in.remaining() / 10));
    for (ActivitySlice& slice : slices) {
        slice.source = static_cast<ActivitySlice::Source>(in.count(static_cast<uint64_t>(ActivitySlice::Source::vpn)));
        slice.start = in.signedValue();
        slice.end = slice.start + in.signedValue();
        if (texts.empty()) throw ByteCodingError("The stored slices have no texts");
        for (std::string* field : {&slice.app, &slice.bundleID, &slice.website, &slice.path, &slice.project})
            *field = text();
        slice.unit = optionalText();
        slice.changes = in.signedValue();
        slice.detail = optionalText();
    }
    return slices;
}

// The same read into their packed form without a text per slice: a text meets its place in
// the packed list the first time a slice names it, and a text the table repeats is one text.
PackedSlices decodePackedSlices(ByteReader& in) {
    std::vector<std::string> stored(in.count(in.remaining()));
    for (std::string& text : stored) text = std::string(in.text());
    // Of each stored text, the first stored index holding it, then its packed index.
    std::vector<uint32_t> same(stored.size());
    {
        std::unordered_map<std::string_view, uint32_t> first;
        first.reserve(stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
            same[i] = first.try_emplace(stored[i], static_cast<uint32_t>(i)).first->second;
    }
    std::vector<uint32_t> packedIndex(stored.size(), PackedSlices::absent);
    PackedSlices packed;
    auto meet = [&](size_t index) {
        uint32_t& to = packedIndex[same[index]];
        if (to == PackedSlices::absent) {
            to = static_cast<uint32_t>(packed.texts.size());
            packed.texts.push_back(std::move(stored[same[index]]));
        }
        return to;
    };
    auto text = [&] { return meet(in.count(stored.size() - 1)); };
    auto optionalText = [&] {
        const size_t index = in.count(stored.size());
        return index == noText ? PackedSlices::absent : meet(index - 1);
    };
    packed.slices.resize(in.count(in.remaining() / 10));
    for (PackedSlices::Slice& slice : packed.slices) {
        slice.source = static_cast<ActivitySlice::Source>(in.count(static_cast<uint64_t>(ActivitySlice::Source::vpn)));
        slice.start = in.signedValue();
        slice.end = slice.start + in.signedValue();
        if (stored.empty()) throw ByteCodingError("The stored slices have no texts");
        for (uint32_t* field : {&slice.app, &slice.bundleID, &slice.website, &slice.path, &slice.project})
            *field = text();
        slice.unit = optionalText();
        slice.changes = in.signedValue();
        slice.detail = optionalText();
    }
    return packed;
}

void encodeTexts(ByteWriter& out, const std::set<std::string>& texts) {
    out.unsignedValue(texts.size());
    for (const std::string& text : texts) out.text(text);
}

std::set<std::string> decodeTexts(ByteReader& in) {
    std::set<std::string> texts;
    const size_t count = in.count(in.remaining());
    for (size_t i = 0; i < count; ++i) texts.insert(std::string(in.text()));
    return texts;
}

DatabaseBlob blob(std::string_view bytes) { return DatabaseBlob(bytes.begin(), bytes.end()); }

constexpr uint64_t todayFormVersion = 2;

void writeFingerprint(ByteWriter& out, const DayFingerprint& fingerprint) {
    for (int64_t value : {fingerprint.events, fingerprint.maxTs, fingerprint.samples, fingerprint.hidden})
        out.signedValue(value);
}

DayFingerprint readFingerprint(ByteReader& in) {
    DayFingerprint fingerprint;
    for (int64_t* value : {&fingerprint.events, &fingerprint.maxTs, &fingerprint.samples, &fingerprint.hidden})
        *value = in.signedValue();
    return fingerprint;
}

// A heavy day's files share a few roots, folders, units and projects: each of those texts is
// written once, and a file's key (its root, then from the root's end on) names its root's.
void encodeFiles(ByteWriter& out, const TodaySlices::Files& files) {
    TextTable table;
    ByteWriter body;
    body.unsignedValue(files.size());
    for (const auto& [key, file] : files) {
        const size_t rootEnd = std::min(key.find('\0'), key.size());
        body.unsignedValue(table.index(key.substr(0, rootEnd)));
        body.text(std::string_view(key).substr(rootEnd));
        for (const std::string* text : {&file.path, &file.unit, &file.project}) body.unsignedValue(table.index(*text));
    }
    table.write(out);
    out.raw(body.bytes());
}

TodaySlices::Files decodeFiles(ByteReader& in) {
    std::vector<std::string> texts(in.count(in.remaining()));
    for (std::string& text : texts) text = std::string(in.text());
    TodaySlices::Files files;
    const size_t count = in.count(in.remaining());
    files.reserve(count);
    auto text = [&]() -> const std::string& {
        if (texts.empty()) throw ByteCodingError("The stored attributions have no texts");
        return texts[in.count(texts.size() - 1)];
    };
    for (size_t i = 0; i < count; ++i) {
        std::string key = text();
        key.append(in.text());
        ActivityInvestigation::FileAttribution file;
        for (std::string* field : {&file.path, &file.unit, &file.project}) *field = text();
        if (!files.emplace(std::move(key), std::move(file)).second)
            throw ByteCodingError("The stored attributions name a file twice");
    }
    return files;
}

// The rolled changes tree is small: it goes in the text a places record gives its trees.
void writeKeptChanges(ByteWriter& out, const ActivityDayRecord::Changes& changes) {
    out.boolean(changes.rows);
    DayPlaces holder;
    holder.changes = changes.places.tree;
    out.text(holder.wholeJSON());
    out.signedValue(changes.places.total);
    writeFingerprint(out, changes.places.fingerprint);
    const DayStatsBuilder::ChangeTotals& totals = changes.stats;
    out.boolean(totals.any);
    writeFingerprint(out, totals.fingerprint);
    out.signedValue(totals.fileChanges);
    out.unsignedValue(totals.folders.size());
    for (const auto& [folder, count] : totals.folders) {
        out.text(folder.first);
        out.text(folder.second);
        out.signedValue(count);
    }
}

ActivityDayRecord::Changes readKeptChanges(ByteReader& in) {
    ActivityDayRecord::Changes changes;
    changes.rows = in.boolean();
    changes.places.tree = DayPlaces::fromJSON(in.text()).changes;
    changes.places.total = in.signedValue();
    changes.places.fingerprint = readFingerprint(in);
    DayStatsBuilder::ChangeTotals& totals = changes.stats;
    totals.any = in.boolean();
    totals.fingerprint = readFingerprint(in);
    totals.fileChanges = in.signedValue();
    const size_t folders = in.count(in.remaining());
    for (size_t i = 0; i < folders; ++i) {
        std::string root(in.text());
        std::string folder(in.text());
        totals.folders.emplace_hint(totals.folders.end(), DayStatsBuilder::ChangeTotals::Folder(std::move(root), std::move(folder)),
                                    in.signedValue());
    }
    return changes;
}

}  // namespace

bool operator==(const DayResultStore::Stored& a, const DayResultStore::Stored& b) {
    auto sameTrees = [](const std::optional<DayPlacesBuilder::Trees>& x, const std::optional<DayPlacesBuilder::Trees>& y) {
        if (x.has_value() != y.has_value()) return false;
        if (!x) return true;
        for (PlaceTreeKind kind : PlaceTreeKind::allCases())
            if (!((*x)[kind] == (*y)[kind])) return false;
        return true;
    };
    return a.result.slices == b.result.slices && a.packed == b.packed && a.result.record == b.result.record &&
           sameTrees(a.result.trees, b.result.trees) && a.roots == b.roots && a.unavailable == b.unavailable;
}

bool operator==(const DayResultStore::Today& a, const DayResultStore::Today& b) {
    auto sameFiles = [](const TodaySlices::Files& x, const TodaySlices::Files& y) {
        if (x.size() != y.size()) return false;
        for (const auto& [key, file] : x) {
            auto other = y.find(key);
            if (other == y.end() || file.path != other->second.path || file.unit != other->second.unit ||
                file.project != other->second.project)
                return false;
        }
        return true;
    };
    return a.changes == b.changes && a.changeSlices == b.changeSlices && a.changesTree == b.changesTree &&
           a.roots == b.roots && a.unavailable == b.unavailable && sameFiles(a.files, b.files);
}

std::string DayResultStore::todayKey(std::string_view dayKey, const DayStamp& stamp) {
    const DayVersion version = stamp.version.value_or(DayVersion{});
    nlohmann::json key = nlohmann::json::object();
    key["day"] = std::string(dayKey);
    key["d"] = nlohmann::json::array({nlohmann::json(version.changes), version.changesID});
    return std::string(todayPrefix) + key.dump();
}

std::string DayResultStore::encodeToday(const ActivityDayRecord::Changes& changes,
                                        std::span<const ActivitySlice> changeSlices, const PlaceTree& changesTree,
                                        const std::set<std::string>& roots, const std::set<std::string>& unavailable,
                                        const TodaySlices::Files& files) {
    ByteWriter out;
    out.unsignedValue(todayFormVersion);
    writeKeptChanges(out, changes);
    encodeSlices(out, changeSlices);
    changesTree.encode(out);
    encodeTexts(out, roots);
    encodeTexts(out, unavailable);
    encodeFiles(out, files);
    return std::move(out).bytes();
}

DayResultStore::Today DayResultStore::decodeToday(std::string_view bytes) {
    ByteReader in(bytes);
    if (in.unsignedValue() != todayFormVersion) throw ByteCodingError("The stored derivation of today is of another form");
    Today today;
    today.changes = readKeptChanges(in);
    today.changeSlices = decodeSlices(in);
    today.changesTree = PlaceTree::decode(in);
    if (!(today.changesTree.kind() == PlaceTreeKind::changes))
        throw ByteCodingError("The stored derivation of today holds another tree");
    today.roots = decodeTexts(in);
    today.unavailable = decodeTexts(in);
    today.files = decodeFiles(in);
    if (!in.atEnd()) throw ByteCodingError("The stored derivation of today has bytes after its end");
    return today;
}

std::optional<DayResultStore::Record> DayResultStore::readToday(Connection& db) {
    std::optional<Record> record;
    db.forEach(todaySQL, {std::string(todayDate)},
               [&](const Row& row) { record = Record{row.get<std::string>(0), row.get<std::string>(1)}; });
    return record;
}

std::optional<std::string> DayResultStore::key(const DayStamp& stamp) {
    if (!stamp.version || !(stamp.version->hasEvents() || stamp.version->hasChanges())) return std::nullopt;
    const DayVersion& v = *stamp.version;
    nlohmann::json key = nlohmann::json::object();
    key["a"] = nlohmann::json::array({nlohmann::json(v.activity), v.activityID});
    key["c"] = nlohmann::json::array({nlohmann::json(v.context), v.contextID});
    key["d"] = nlohmann::json::array({nlohmann::json(v.changes), v.changesID});
    key["g"] = static_cast<uint64_t>(stamp.agents);
    if (stamp.heartbeat) key["b"] = *stamp.heartbeat;
    return std::string(keyPrefix) + key.dump();
}

bool DayResultStore::settled(std::string_view dayKey, Instant now, const Calendar& calendar) {
    const std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    return range && unixSeconds(now) >= range->end + OpenSpan::staleAfterSeconds;
}

std::optional<std::string> DayResultStore::currentKey(Connection& db, std::string_view dayKey, Instant now,
                                                     const Calendar& calendar) {
    if (!settled(dayKey, now, calendar) || !db.tableExists("day_results")) return std::nullopt;
    const std::map<std::string, std::string> stored = keys(db, dayKey, dayKey);
    if (stored.empty()) return std::nullopt;
    std::optional<RangeNavigation> range = RangeNavigation::make(std::string(dayKey), std::string(dayKey), calendar);
    if (!range) return std::nullopt;
    const std::map<std::string, DayStamp> stamps =
        DayStamp::fromCounters(db, ActivityPeriodInput::bounds(*range, calendar), now, calendar);
    auto stamp = stamps.find(std::string(dayKey));
    if (stamp == stamps.end()) return std::nullopt;
    std::optional<std::string> current = key(stamp->second);
    if (!current || stored.begin()->second != *current) return std::nullopt;
    return current;
}

bool DayResultStore::rootsHold(const std::set<std::string>& roots, const std::set<std::string>& unavailable,
                               const std::function<bool(const std::string&)>& counts) {
    std::set<std::string> now;
    for (const std::string& root : roots)
        if (!counts(root)) now.insert(root);
    return now == unavailable;
}

bool DayResultStore::rootsHold(const std::set<std::string>& roots, const std::set<std::string>& unavailable,
                               const RootAvailability& availability) {
    return rootsHold(roots, unavailable, [&](const std::string& root) { return availability.includes(root); });
}

std::string DayResultStore::encode(const Stored& stored) {
    const DayResult& result = stored.result;
    ByteWriter out;
    out.unsignedValue(formVersion);
    out.boolean(result.slices.has_value());
    if (result.slices) encodeSlices(out, *result.slices);
    const ActivityDayRecord& record = result.record;
    out.boolean(record.places.has_value());
    if (record.places) out.text(record.places->wholeJSON());
    out.boolean(record.stats.has_value());
    if (record.stats) out.text(record.stats->wholeJSON());
    out.boolean(record.activeMinutes.has_value());
    if (record.activeMinutes) out.signedValue(*record.activeMinutes);
    out.boolean(record.isLive);
    out.boolean(result.trees.has_value());
    if (result.trees)
        for (PlaceTreeKind kind : PlaceTreeKind::allCases()) (*result.trees)[kind].encode(out);
    encodeTexts(out, stored.roots);
    encodeTexts(out, stored.unavailable);
    return std::move(out).bytes();
}

DayResultStore::Stored DayResultStore::decode(std::string_view bytes, SliceForm form) {
    ByteReader in(bytes);
    if (in.unsignedValue() != formVersion) throw ByteCodingError("The stored day result is of another form");
    Stored stored;
    DayResult& result = stored.result;
    if (in.boolean()) {
        if (form == SliceForm::packed) {
            stored.packed = decodePackedSlices(in);
        } else {
            result.slices = decodeSlices(in);
        }
    }
    ActivityDayRecord& record = result.record;
    if (in.boolean()) record.places = DayPlaces::fromJSON(in.text());
    if (in.boolean()) record.stats = DayStats::fromJSON(in.text());
    if (in.boolean()) record.activeMinutes = in.signedValue();
    record.isLive = in.boolean();
    if (in.boolean()) {
        DayPlacesBuilder::Trees trees;
        for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
            trees[kind] = PlaceTree::decode(in);
            if (!(trees[kind].kind() == kind)) throw ByteCodingError("The stored trees are out of order");
        }
        result.trees = std::move(trees);
    }
    stored.roots = decodeTexts(in);
    stored.unavailable = decodeTexts(in);
    if (!in.atEnd()) throw ByteCodingError("The stored day result has bytes after its end");
    return stored;
}

std::map<std::string, DayResultStore::Record> DayResultStore::read(Connection& db, std::string_view from,
                                                                   std::string_view to) {
    std::map<std::string, Record> records;
    db.forEach(rangeSQL, {std::string(from), std::string(to)}, [&](const Row& row) {
        records.emplace(row.get<std::string>(0), Record{row.get<std::string>(1), row.get<std::string>(2)});
    });
    return records;
}

std::map<std::string, std::string> DayResultStore::keys(Connection& db, std::string_view from, std::string_view to) {
    std::map<std::string, std::string> keys;
    db.forEach(keysSQL, {std::string(from), std::string(to)},
               [&](const Row& row) { keys.emplace(row.get<std::string>(0), row.get<std::string>(1)); });
    return keys;
}

void DayResultStore::write(Connection& db, std::string_view dayKey, std::string_view key, std::string_view bytes) {
    db.execute(storeSQL, {std::string(dayKey), std::string(key), blob(bytes)});
}

void DayResultStore::keep(Database& database, std::string_view dayKey, const std::string& key, const Stored& stored) {
    if (!stored.result.trees) return;
    try {
        const std::string bytes = encode(stored);
        database.write([&](Connection& db) { write(db, dayKey, key, bytes); });
    } catch (...) {
        Log::store().failure("Could not store the results derived for %{public}s", {std::string(dayKey)},
                             std::current_exception(), LogLevel::notice);
    }
}

std::vector<std::string> DayResultStore::backfill(Database& database, Instant now, const RootAvailability& roots,
                                                  const Calendar& calendar, const DayPlacesBuilder::Services& services,
                                                  const std::function<bool()>& shouldContinue) {
    std::vector<std::string> written;
    // Two index seeks: a day before the first raw row has nothing to derive.
    const std::optional<int64_t> firstRaw = database.read([&](Connection& db) {
        std::optional<int64_t> first;
        for (const char* sql : {"SELECT MIN(ts) FROM events", "SELECT MIN(bucket_ts) FROM changes"})
            if (std::optional<int64_t> ts = db.value<int64_t>(sql)) first = first ? std::min(*first, *ts) : *ts;
        return first;
    });
    const std::optional<std::string> yesterday = LocalDay::dayKey(-1, LocalDay::dayKey(now, calendar), calendar);
    const std::string first = firstRaw ? LocalDay::dayKey(instantFromUnixSeconds(double(*firstRaw)), calendar)
                                       : yesterday.value_or(std::string());
    std::optional<RangeNavigation> range;
    if (yesterday && first <= *yesterday) range = RangeNavigation::make(first, *yesterday, calendar);
    // What a stamp's key rests on, without the stored texts a whole stamp hashes.
    const std::vector<ActivityPeriodInput::Bounds> bounds =
        range ? ActivityPeriodInput::bounds(*range, calendar) : std::vector<ActivityPeriodInput::Bounds>{};
    std::map<std::string, DayStamp> stamps;
    std::map<std::string, std::string> stored;
    bool dropsOld = false;
    database.read([&](Connection& db) {
        stamps = DayStamp::fromCounters(db, bounds, now, calendar);
        if (!first.empty()) stored = DayResultStore::keys(db, "", yesterday.value_or(first));
        dropsOld = !stored.empty() && stored.begin()->first < first;
    });
    if (dropsOld) database.write([&](Connection& db) { db.execute(dropBeforeSQL, {first}); });
    std::vector<std::string> settledDays;
    for (const auto& [day, stamp] : stamps)
        if (stamp.hasRows() && settled(day, now, calendar)) settledDays.push_back(day);
    const std::string today = LocalDay::dayKey(now, calendar);
    for (const std::string& day : settledDays) {
        if (shouldContinue && !shouldContinue()) throw CancellationError();
        auto stamp = stamps.find(day);
        if (stamp == stamps.end()) continue;
        const std::optional<std::string> current = key(stamp->second);
        if (!current) continue;
        if (auto kept = stored.find(day); kept != stored.end() && kept->second == *current) continue;
        try {
            std::optional<RangeNavigation> one = RangeNavigation::make(day, day, calendar);
            if (!one) continue;
            ActivityPeriodInput input = ActivityPeriodInput::read(database, *one, now, roots, false, calendar);
            auto rows = input.days.find(day);
            if (rows == input.days.end() || !rows->second.hasRaw()) continue;
            ProjectUnitResolver units(services.boundaries(), services.mounts);
            Stored derived;
            derived.result = DayResult::build(day, rows->second, today, now, units, roots, calendar, services);
            for (const ChangeRow& change : rows->second.changes) derived.roots.insert(change.root);
            derived.unavailable = rows->second.unavailableRoots;
            if (!derived.result.trees) continue;
            const std::string bytes = encode(derived);
            database.write([&](Connection& db) { write(db, day, *current, bytes); });
            written.push_back(day);
        } catch (const DatabaseError&) {
            throw;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            Log::store().failure("Could not derive the results of %{public}s; skipping the day", {day},
                                 std::current_exception(), LogLevel::notice);
        }
    }
    return written;
}

}  // namespace morrowlake
