#include "Core/Database/DayVersionsSchema.hpp"

#include <chrono>
#include <vector>

#include "Core/Database/Connection.hpp"

namespace morrowlake {

namespace {

// The kind lists of EventKind::activitySQL and the rest of EventKind::supportedSQL; a test
// holds them equal (the database layer stands below the event kinds).
constexpr const char* activityKinds = "('session', 'window', 'file', 'prompt')";
constexpr const char* contextKinds = "('wifi', 'device', 'power', 'vpn')";

std::string floorSlot(const std::string& time) {
    return "((" + time + " - ((" + time + " % 900) + 900) % 900) / 900)";
}

std::string column(const std::string& row, const char* name) { return row + "." + name; }

// The three greatest values a slot keeps, with the expression of each over one row.
struct Maximum {
    const char* column;
    std::string (*of)(const DayVersionsSchema::Source&, const std::string&);
};
const std::array<Maximum, 3>& maxima() {
    static const std::array<Maximum, 3> all{{
        {"max_ts", [](const DayVersionsSchema::Source& s, const std::string& r) { return s.latest(r); }},
        {"max_end", [](const DayVersionsSchema::Source& s, const std::string& r) { return s.end(r); }},
        {"max_id", [](const DayVersionsSchema::Source&, const std::string& r) { return column(r, "id"); }},
    }};
    return all;
}

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

// The checksum column's part in a statement: only agent work keeps one, and only once the
// migration that added the column has run.
bool checksummed(const DayVersionsSchema::Source& s, bool withChecksum) { return withChecksum && s.checksum("NEW") != "0"; }

// A member whose time lies before `seal` (a value or an expression).
std::string countedBefore(const DayVersionsSchema::Source& s, const std::string& row, const std::string& seal) {
    return "(" + s.member(row) + " AND " + column(row, s.time) + " < " + seal + ")";
}

// One row's counters joined to its slot's: an update of the slot, and a new slot when none
// was there (an upsert costs this hot path twice as much).
std::string addRow(const DayVersionsSchema::Source& s, const std::string& condition, bool withChecksum) {
    std::string values = quoted(s.name) + ", " + s.slot("NEW") + ", 1, " + s.samples("NEW") + ", " + s.hidden("NEW");
    std::string updates = "row_count = row_count + 1, samples = samples + " + s.samples("NEW") + ", hidden = hidden + " +
                          s.hidden("NEW");
    std::string columns = "source, slot, row_count, samples, hidden, max_ts, max_end, max_id";
    for (const Maximum& m : maxima()) {
        values += ", " + m.of(s, "NEW");
        updates += std::string(", ") + m.column + " = MAX(" + m.column + ", " + m.of(s, "NEW") + ")";
    }
    if (checksummed(s, withChecksum)) {
        values += ", " + s.checksum("NEW");
        updates += ", checksum = checksum + " + s.checksum("NEW");
        columns += ", checksum";
    }
    return "UPDATE day_versions SET " + updates + " WHERE source = " + quoted(s.name) + " AND slot = " + s.slot("NEW") +
           " AND " + condition + ";\n"
           "INSERT INTO day_versions (" + columns + ")\n"
           "SELECT " + values + " WHERE " + condition + " AND changes() = 0;\n";
}

// One row's counters taken out of its slot; a maximum the row may have held goes unknown.
std::string removeRow(const DayVersionsSchema::Source& s, const std::string& condition, bool withChecksum) {
    std::string updates = "row_count = row_count - 1, samples = samples - " + s.samples("OLD") + ", hidden = hidden - " +
                          s.hidden("OLD");
    if (checksummed(s, withChecksum)) updates += ", checksum = checksum - " + s.checksum("OLD");
    for (const Maximum& m : maxima()) {
        updates += std::string(", ") + m.column + " = CASE WHEN " + m.column + " > " + m.of(s, "OLD") + " THEN " +
                   m.column + " END";
    }
    const std::string slot = "source = " + quoted(s.name) + " AND slot = " + s.slot("OLD");
    return "UPDATE day_versions SET " + updates + " WHERE " + slot + " AND " + condition + ";\n" +
           "DELETE FROM day_versions WHERE " + slot + " AND row_count <= 0;\n";
}

// A row changed in place within its slot: the differences, and a maximum kept while it grew.
std::string changeRow(const DayVersionsSchema::Source& s, const std::string& condition, bool withChecksum) {
    std::string updates = "samples = samples - " + s.samples("OLD") + " + " + s.samples("NEW") +
                          ", hidden = hidden - " + s.hidden("OLD") + " + " + s.hidden("NEW");
    if (checksummed(s, withChecksum))
        updates += ", checksum = checksum - " + s.checksum("OLD") + " + " + s.checksum("NEW");
    for (const Maximum& m : maxima()) {
        const std::string was = m.of(s, "OLD"), now = m.of(s, "NEW");
        updates += std::string(", ") + m.column + " = CASE WHEN " + now + " >= " + was + " THEN MAX(" + m.column +
                   ", " + now + ") WHEN " + m.column + " > " + was + " THEN " + m.column + " END";
    }
    return "UPDATE day_versions SET " + updates + " WHERE source = " + quoted(s.name) + " AND slot = " + s.slot("NEW") +
           " AND " + condition + ";\n";
}

// The triggers of one raw table over the sources it holds. Each tests the seal once: a row of
// the last hour (the hot path of capture) passes it at the cost of that one lookup.
// `seal` is the seal's value, or an expression that reads it.
std::string triggers(const std::string& table, const std::vector<const DayVersionsSchema::Source*>& sources,
                     const std::string& seal, bool withChecksum) {
    const DayVersionsSchema::Source& first = *sources.front();
    const std::string prefix = "day_versions_" + table;
    auto anyMember = [&](const std::string& row) {
        std::string text;
        for (const DayVersionsSchema::Source* s : sources) text += (text.empty() ? "(" : " OR ") + s->member(row);
        return text + ")";
    };
    const std::string time = first.time;
    std::string inserted, deleted, updated;
    for (const DayVersionsSchema::Source* s : sources) {
        inserted += addRow(*s, s->member("NEW"), withChecksum);
        deleted += removeRow(*s, s->member("OLD"), withChecksum);
        const std::string oldCounted = countedBefore(*s, "OLD", seal), newCounted = countedBefore(*s, "NEW", seal);
        const std::string inPlace = "(" + oldCounted + " AND " + newCounted + " AND " + s->slot("OLD") + " = " +
                                    s->slot("NEW") + " AND OLD.id = NEW.id)";
        updated += changeRow(*s, inPlace, withChecksum) +
                   removeRow(*s, oldCounted + " AND NOT " + inPlace, withChecksum) +
                   addRow(*s, newCounted + " AND NOT " + inPlace, withChecksum);
    }
    // The seal first: capture's rows fail it at once.
    std::string text;
    text += "CREATE TRIGGER " + prefix + "_insert AFTER INSERT ON " + table + " WHEN NEW." + time + " < " + seal +
            " AND " + anyMember("NEW") + "\nBEGIN\n" + inserted + "END;\n";
    text += "CREATE TRIGGER " + prefix + "_delete AFTER DELETE ON " + table + " WHEN OLD." + time + " < " + seal +
            " AND " + anyMember("OLD") + "\nBEGIN\n" + deleted + "END;\n";
    text += "CREATE TRIGGER " + prefix + "_update AFTER UPDATE OF " + first.columns + " ON " + table + " WHEN MIN(OLD." +
            time + ", NEW." + time + ") < " + seal + " AND (" + anyMember("OLD") + " OR " + anyMember("NEW") +
            ")\nBEGIN\n" + updated + "END;\n";
    return text;
}

std::string allTriggers(int64_t sealed, bool withChecksum) {
    const std::string seal = std::to_string(sealed);
    return triggers("events", {&DayVersionsSchema::activity(), &DayVersionsSchema::context()}, seal, withChecksum) +
           triggers("changes", {&DayVersionsSchema::changes()}, seal, withChecksum) +
           triggers("agent_work", {&DayVersionsSchema::agentWork()}, seal, withChecksum);
}

// The rows of [?1, ?2) added into their slots.
std::string countInto(const DayVersionsSchema::Source& s, bool withChecksum) {
    std::string columns = "source, slot, row_count, samples, hidden, max_ts, max_end, max_id";
    std::string text = "SELECT " + quoted(s.name) + ", " + s.slot("r") + ", COUNT(*), SUM(" + s.samples("r") +
                       "), SUM(" + s.hidden("r") + ")";
    std::string updates = "row_count = row_count + excluded.row_count, samples = samples + excluded.samples, "
                          "hidden = hidden + excluded.hidden";
    for (const Maximum& m : maxima()) {
        text += ", MAX(" + m.of(s, "r") + ")";
        updates += std::string(", ") + m.column + " = MAX(" + m.column + ", excluded." + m.column + ")";
    }
    if (checksummed(s, withChecksum)) {
        columns += ", checksum";
        text += ", SUM(" + s.checksum("r") + ")";
        updates += ", checksum = checksum + excluded.checksum";
    }
    return "INSERT INTO day_versions (" + columns + ")\n" + text + "\nFROM " + s.table + " AS r WHERE " +
           s.member("r") + " AND r." + s.time + " >= ?1 AND r." + s.time +
           " < ?2 GROUP BY 2\nON CONFLICT (source, slot) DO UPDATE SET " + updates;
}


}  // namespace

std::string DayVersionsSchema::Source::member(const std::string& row) const {
    const std::string name(this->name);
    if (name == "activity") return "(" + column(row, "kind") + " IN " + activityKinds + ")";
    if (name == "context") return "(" + column(row, "kind") + " IN " + contextKinds + ")";
    return "1";
}

std::string DayVersionsSchema::Source::counted(const std::string& row, int64_t sealed) const {
    return countedBefore(*this, row, std::to_string(sealed));
}

std::string DayVersionsSchema::Source::slot(const std::string& row) const { return floorSlot(column(row, time)); }

std::string DayVersionsSchema::Source::samples(const std::string& row) const {
    const std::string name(this->name);
    std::string count;
    if (name == "changes") {
        count = "(" + column(row, "here") + " + " + column(row, "away") + " + " + column(row, "agent") + ")";
    } else if (name == "agent_work") {
        count = column(row, "prompts");
    } else {
        count = column(row, "samples");
    }
    // NULL is no count; a negative one adds nothing.
    return "(CASE WHEN " + count + " >= 0 THEN " + count + " ELSE 0 END)";
}

std::string DayVersionsSchema::Source::hidden(const std::string& row) const {
    const std::string name(this->name);
    if (name == "changes") return "(" + column(row, "is_dir") + " <> 0)";
    if (name == "agent_work") return "(" + column(row, "end_ts") + " IS NULL)";
    if (name == "context") return "0";  // only a window row can be hidden
    // DayFingerprint::isHiddenWindow as EventStore reads it: only a payload that spells
    // "hidden" or escapes a character can hold the key; json_valid keeps a malformed one from
    // failing the write.
    const std::string payload = column(row, "payload");
    return "(CASE WHEN " + column(row, "kind") + " = 'window' AND (instr(" + payload + ", 'hidden') > 0 OR instr(" +
           payload + ", '\\u') > 0) AND json_valid(" + payload + ") THEN COALESCE(json_extract(" + payload +
           ", '$.hidden'), '') <> '' ELSE 0 END)";
}

std::string DayVersionsSchema::Source::latest(const std::string& row) const {
    const std::string name(this->name);
    if (name == "changes") return column(row, "bucket_ts");
    if (name == "agent_work") {
        return "MAX(" + column(row, "start_ts") + ", COALESCE(" + column(row, "end_ts") + ", " + column(row, "last_ts") +
               ", " + column(row, "start_ts") + "))";
    }
    return "MAX(" + column(row, "ts") + ", COALESCE(" + column(row, "last_ts") + ", " + column(row, "ts") + "))";
}

std::string DayVersionsSchema::Source::checksum(const std::string& row) const {
    if (std::string(name) != "agent_work") return "0";
    // A polynomial hash of the row's counted columns modulo a prime under 2^31, then squared
    // in: a sum of these over a quarter hour moves when any one row's values move, an end
    // handed from one interval to another among them. Every product stays under 2^63, where
    // SQLite would turn to floating point.
    const std::string prime = "2147483629", factor = "1664525";
    auto term = [&](const std::string& value) { return "((" + value + " % " + prime + " + " + prime + ") % " + prime + ")"; };
    std::string hash = term(column(row, "id"));
    for (const std::string& value : {column(row, "start_ts"), "COALESCE(" + column(row, "end_ts") + ", -1)",
                                     "COALESCE(" + column(row, "last_ts") + ", -1)",
                                     "COALESCE(" + column(row, "prompts") + ", -1)"})
        hash = "((" + hash + " * " + factor + " + " + term(value) + ") % " + prime + ")";
    return "((" + hash + " * (" + hash + " + " + factor + ")) % " + prime + ")";
}

std::string DayVersionsSchema::Source::end(const std::string& row) const {
    const std::string name(this->name);
    if (name == "activity" || name == "context") {
        return "COALESCE(" + column(row, "last_ts") + ", " + column(row, "ts") + ")";
    }
    return latest(row);
}

const std::array<DayVersionsSchema::Source, 4>& DayVersionsSchema::sources() {
    static const std::array<Source, 4> all{{
        {"activity", "events", "ts", "id, ts, kind, payload, last_ts, samples"},
        {"context", "events", "ts", "id, ts, kind, payload, last_ts, samples"},
        {"changes", "changes", "bucket_ts", "id, bucket_ts, here, away, agent, is_dir"},
        {"agent_work", "agent_work", "start_ts", "id, start_ts, end_ts, last_ts, prompts"},
    }};
    return all;
}

const std::string& DayVersionsSchema::migrationScript() {
    static const std::string script = [] {
        // Sealed where a write now would seal it, and the rows before counted.
        const int64_t sealed = sealFor(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        std::string text =
            "CREATE TABLE day_versions (\n"
            "    source TEXT NOT NULL,\n"
            "    slot INTEGER NOT NULL,\n"
            "    row_count INTEGER NOT NULL,\n"
            "    samples INTEGER NOT NULL,\n"
            "    hidden INTEGER NOT NULL,\n"
            "    max_ts INTEGER,\n"
            "    max_end INTEGER,\n"
            "    max_id INTEGER,\n"
            "    PRIMARY KEY (source, slot)\n"
            ") WITHOUT ROWID;\n"
            "CREATE TABLE day_versions_sealed (until INTEGER NOT NULL);\n";
        text += "INSERT INTO day_versions_sealed (until) VALUES (" + std::to_string(sealed) + ");\n";
        for (const Source& source : sources()) {
            std::string backfill = countInto(source, false);
            const std::string bounds = "r." + std::string(source.time) + " >= ?1 AND r." + source.time + " < ?2";
            backfill.replace(backfill.find(bounds), bounds.size(),
                             "r." + std::string(source.time) + " < " + std::to_string(sealed));
            text += backfill + ";\n";
        }
        return text + allTriggers(sealed, false);
    }();
    return script;
}

const std::string& DayVersionsSchema::checksumMigrationScript() {
    static const std::string script = [] {
        const Source& s = agentWork();
        std::string text = "ALTER TABLE day_versions ADD COLUMN checksum INTEGER NOT NULL DEFAULT 0;\n"
                           "UPDATE day_versions SET checksum = COALESCE((SELECT SUM(" + s.checksum("r") + ") FROM " +
                           s.table + " AS r WHERE r." + s.time + " >= day_versions.slot * " +
                           std::to_string(slotSeconds) + " AND r." + s.time + " < (day_versions.slot + 1) * " +
                           std::to_string(slotSeconds) + "), 0)\nWHERE source = " + quoted(s.name) + ";\n";
        for (const char* write : {"insert", "delete", "update"})
            text += std::string("DROP TRIGGER IF EXISTS day_versions_") + s.table + "_" + write + ";\n";
        // The seal read from its table until the next seal writes it in as a constant again.
        return text + triggers(s.table, {&s}, "(SELECT until FROM day_versions_sealed)", true);
    }();
    return script;
}

bool DayVersionsSchema::hasChecksum(Connection& db) {
    return db.value<int64_t>("SELECT COUNT(*) FROM pragma_table_info('day_versions') WHERE name = 'checksum'")
               .value_or(0) > 0;
}

std::string DayVersionsSchema::countSQL(const Source& s) {
    std::string text = "SELECT COUNT(*), COALESCE(SUM(" + s.samples("r") + "), 0), COALESCE(SUM(" + s.hidden("r") + "), 0)";
    for (const Maximum& m : maxima()) text += ", MAX(" + m.of(s, "r") + ")";
    text += ", COALESCE(SUM(" + s.checksum("r") + "), 0)";
    return text + "\nFROM " + s.table + " AS r WHERE " + s.member("r") + " AND r." + s.time + " >= ?1 AND r." + s.time +
           " < ?2";
}

int64_t DayVersionsSchema::sealFor(int64_t now) {
    const int64_t until = now - unsealedSeconds;
    return until - ((until % slotSeconds) + slotSeconds) % slotSeconds;
}

std::optional<int64_t> DayVersionsSchema::sealedUntil(Connection& db) {
    if (!db.tableExists("day_versions_sealed")) return std::nullopt;
    return db.value<int64_t>("SELECT until FROM day_versions_sealed");
}

bool DayVersionsSchema::seal(Connection& db, int64_t until) {
    const std::optional<int64_t> sealed = sealedUntil(db);
    if (!sealed || until <= *sealed) return false;
    // A database before the checksum's migration keeps the counters it has.
    const bool withChecksum = hasChecksum(db);
    for (const Source& source : sources()) db.execute(countInto(source, withChecksum), {*sealed, until});
    db.execute("UPDATE day_versions_sealed SET until = ?", {until});
    // The triggers hold the seal as a constant: a lookup of it would cost every capture row.
    for (const char* table : {"events", "changes", "agent_work"})
        for (const char* write : {"insert", "delete", "update"})
            db.execute(std::string("DROP TRIGGER IF EXISTS day_versions_") + table + "_" + write);
    db.executeScript(allTriggers(until, withChecksum));
    return true;
}

}  // namespace morrowlake
