#include "Access/MCPTools.hpp"

#include <utility>

#include "Access/AccessSchema.hpp"
#include "Core/Agents/AgentTool.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Places/PlaceWeight.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

namespace {

// The thread query's timeline: its default and its maximum, in days.
constexpr int64_t maxThreadTimelineDays = 400;

std::string n(int64_t value) { return std::to_string(value); }

JSONValue text(std::string description) {
    return JSONValue::object({{"type", "string"}, {"description", std::move(description)}});
}

JSONValue choice(std::vector<std::string> values, std::string description) {
    JSONValue::Array list(values.begin(), values.end());
    return JSONValue::object({{"type", "string"}, {"enum", JSONValue(std::move(list))}, {"description", std::move(description)}});
}

template <class Kinds>
std::vector<std::string> rawValues(const Kinds& kinds) {
    std::vector<std::string> values;
    for (const auto& kind : kinds) values.emplace_back(kind.rawValue());
    return values;
}

MCPTool makeTool(std::string_view name, std::string title, std::string description, JSONValue inputSchema) {
    return MCPTool{std::string(MCPTools::prefix) + std::string(name), std::move(title), std::move(description),
                   std::move(inputSchema)};
}

std::vector<MCPTool> catalogue() {
    using Object = JSONValue::Object;
    const JSONValue cursor = text("The `next_cursor` from a previous call.");
    const JSONValue date = text("The day, as YYYY-MM-DD.");

    std::vector<std::string> trees = rawValues(PlaceTreeKind::allCases());
    trees.emplace_back("all");

    std::vector<MCPTool> tools;
    tools.push_back(makeTool(
        "overview", "Morrowlake overview",
        "Use this first. Returns what Morrowlake holds and how to read it: the date range "
        "covered, how far back the raw rows still reach, how many days have a stored shape, a "
        "few example place names from the last week, which scopes the user has allowed you, and "
        "— the one that changes how you read everything else — that interpretation features were "
        "removed. Threads and digests are legacy only; use statistics and places for current "
        "activity. Read `scopes.withheld` before concluding anything is missing: a withheld "
        "scope restricts access; it does not establish that any particular record exists. Takes "
        "no arguments.",
        MCPTools::schema({}, {})));
    tools.push_back(makeTool(
        "places", "Places over a range",
        "The main tool. Returns where the work went over a day, a week, four weeks or a quarter, "
        "as four trees of *places*: `changes` (files modified under the watched roots, weighted "
        "by the number of changes), `attention` (focused apps and their projects, weighted by "
        "seconds), `websites` (sites and web projects, a subset of app time) and `agents` "
        "(Claude Code and Codex working directories, weighted by seconds). A place is a fact — a "
        "folder, a file, an app, a site — never a guess about what it was for. One adaptive "
        "rollup picks the rows: a node is shown at ≥ 4 % of the range, descended into when one "
        "child holds ≥ 80 % of it (which is how 300 changed files become the two folders that "
        "carried the work), and folded otherwise. Each row carries `here` / `away` / `agent`, a "
        "`share` that sums to 1 across the tree, and — for a single day — 96 `marks`, one per "
        "15-minute slot. `other` is what was too small to name and `background` is away weight "
        "with no agent near it; names folded out of retained records cannot be recovered; a "
        "narrower raw range may offer detail. Pass `explain` to see the decision the rollup made "
        "at every node. The named ranges are calendar-aligned: `date` may be any day inside the "
        "range you want. For exact days, such as a calendar month or quarter or an invoice "
        "period, pass `from` and `to` instead (at most 92 days).",
        MCPTools::schema(
            Object{
                {"range", choice({"day", "week", "4weeks", "quarter"},
                                 "How much to roll up at once. Default day. A week is an ISO week; 4weeks and "
                                 "quarter end with the week `date` falls in.")},
                {"date", text("Any day inside the range you want, as YYYY-MM-DD. Default today.")},
                {"from", text("First day of an exact range, as YYYY-MM-DD, instead of range and date. Default: to.")},
                {"to", text("Last day of an exact range, as YYYY-MM-DD. Default today. At most 92 days from from.")},
                {"tree", choice(trees, "Only one tree, or all four. Default all.")},
                {"explain", JSONValue::object({{"type", "boolean"},
                                               {"description",
                                                "Include the rollup's decision at every node it looked at: shown, "
                                                "dominated, split, folded, trimmed. Verbose; use it when a row "
                                                "surprises you."}})},
            },
            {})));
    tools.push_back(makeTool(
        "day_lanes", "One day's lanes",
        "Use this for the shape of a single day: the presence lane (active, idle, locked, "
        "asleep, each with the reason the session ended), the four place trees with their "
        "15-minute marks, and the day's totals. This is a retained summary — a few kilobytes "
        "written during idle maintenance — when available it survives raw retention, long after "
        "the raw rows are gone. A day with raw rows is rebuilt from current data and says so "
        "(`source: derived`). Only places that were shown on the day carry names; what was "
        "folded then is a count now and cannot be recovered.",
        MCPTools::schema(Object{{"date", date}}, {"date"})));
    tools.push_back(makeTool(
        "changes", "Raw file changes",
        "Use this when a place is not specific enough and you want the files: one row per file "
        "per 15-minute bucket, with the watched root, the path inside it, and the `here` / "
        "`away` / `agent` counts. Raw retention defaults to "
        + n(Defaults::rawRetentionDays) +
        " days; check actual coverage. Each row exposes flags such as bulk_copy, flood and "
        "coalesced. Set `under` to a changes row's `changes_under` from morrowlake_places (not "
        "its display label) to see what changed inside it; an absolute path or a path relative "
        "to a root also work. `is_dir` marks a row that stands for a whole directory rather than "
        "one file — a bucket that passed the "
        + n(Defaults::maxFilesPerBucket) +
        "-file cap, a document package counted at its boundary, or a legacy row. Page with "
        "`cursor`: pass back the `next_cursor` from the previous response. At most "
        + n(AccessSchema::maxChangePageSize) +
        " rows per call.",
        MCPTools::schema(
            Object{
                {"from", MCPTools::dayFrom()},
                {"to", MCPTools::dayTo()},
                {"under", text("Only rows at or below this place: changes_under from a changes row, an absolute "
                               "path, or a path relative to a watched root.")},
                {"limit", MCPTools::limit("How many rows. Default " + n(AccessSchema::defaultChangePageSize) + ".",
                                          AccessSchema::maxChangePageSize)},
                {"cursor", cursor},
            },
            {})));
    tools.push_back(makeTool(
        "agent_work", "Agent work intervals",
        "Use this to see when an AI coding agent was working and where: one interval per burst, "
        "with the tool, the working directory, start and end, and how many prompts were "
        "submitted inside it. Claude Code pairs UserPromptSubmit → Stop on its session; Codex "
        "pairs task_started → task_complete on its turn. `end_ts` is null for an open row, which "
        "may be stale; use effective_end_ts. Use clipped_seconds for the requested range and "
        "union clipped intervals for elapsed time. Page with next_cursor; total_seconds is a "
        "legacy full-duration page sum. Each interval lists when its prompts were sent, never "
        "their words. These intervals are why away work can be named at all: a change made while "
        "the user was away counts as a place only where an agent had an interval over it. Raw "
        "retention is configurable (default "
        + n(Defaults::rawRetentionDays) +
        " days).",
        MCPTools::schema(
            Object{
                {"cursor", text("The next_cursor from the previous page; continue until absent.")},
                {"from", MCPTools::dayFrom()},
                {"to", MCPTools::dayTo()},
                {"tool", choice(rawValues(AgentTool::allCases()), "Only one agent's intervals.")},
                {"limit", MCPTools::limit("How many intervals, oldest first. Default " +
                                              n(AccessSchema::defaultAgentWorkPageSize) + ".",
                                          AccessSchema::maxAgentWorkPageSize)},
            },
            {})));
    tools.push_back(makeTool(
        "list_days", "List days",
        "Use this to scan a date range day by day: status, which model wrote the digest, active "
        "minutes, the one-or-two-sentence day note, and the threads that were active with their "
        "intensity (0–3). Notes, threads and model/status fields can be legacy. This lists "
        "stored day records only; fresh raw-only days may be absent. Prefer morrowlake_stats for "
        "current numerical comparisons. Call morrowlake_get_day for the detail behind a day, or "
        "morrowlake_places for where its work went. Defaults to the last 30 days.",
        MCPTools::schema(
            Object{
                {"from", MCPTools::dayFrom()},
                {"to", MCPTools::dayTo()},
                {"limit", MCPTools::limit("How many days to return, oldest first. Default 400.",
                                          AccessSchema::maxDayPageSize)},
            },
            {})));
    tools.push_back(makeTool(
        "get_day", "Get one day",
        "Use this for the numbers and the breadcrumbs of a single day: the day's statistics "
        "(active minutes by hour, sessions, top apps, prompt counts, file changes, top "
        "directories), the digest if one was ever written, and — only for days inside the raw "
        "window ("
        + n(Defaults::rawRetentionDays) +
        " days by default) — the raw events themselves. For where the day's work actually went, "
        "call morrowlake_day_lanes instead: that retained record does not depend on a model "
        "having run. Raw retention is configurable; consult actual coverage.",
        MCPTools::schema(
            Object{
                {"date", date},
                {"event_limit", MCPTools::limit("How many raw events to include. Default 200.",
                                                AccessSchema::maxEventPageSize)},
            },
            {"date"})));
    tools.push_back(makeTool(
        "list_threads", "List threads",
        "Use this to see the work threads themselves rather than the days: name, one-line "
        "summary, status (active, paused after 7 quiet days, or done), first and last active "
        "day, and how many days each ran. Threads only exist where the interpretation layer ran "
        "in an older version; that layer has been removed. Results may be empty or stale, and "
        "morrowlake_places is what answers \"what have I been working on\".",
        MCPTools::schema(
            Object{
                {"status", choice({"active", "paused", "done"}, "Only threads with this status. Omit for all of them.")},
                {"limit", MCPTools::limit("How many threads to return. Default 100.", AccessSchema::maxThreadPageSize)},
            },
            {})));
    tools.push_back(makeTool(
        "get_thread", "Get one thread",
        "Legacy, read-only: follows one thread an older version wrote through time — its "
        "registry row, every name it has been called (renames are kept as aliases so history "
        "stays linked), and a day-by-day timeline of summaries, intensities and evidence quotes. "
        "Nothing writes threads any more. Thread ids are 8 lowercase characters and come from "
        "morrowlake_overview, morrowlake_list_days or morrowlake_list_threads.",
        MCPTools::schema(
            Object{
                {"thread_id", text("The 8-character thread id.")},
                {"limit", MCPTools::limit("How many days of the timeline, most recent last. Default 400.",
                                          maxThreadTimelineDays)},
            },
            {"thread_id"})));
    tools.push_back(makeTool(
        "list_weeks", "List weekly rollups",
        "Legacy, read-only: the weekly rollups an older version wrote — one headline, a closing "
        "note, and each thread's share of the week. Nothing writes rollups any more, so recent "
        "weeks have none. For a week's places, which do not need a model, call morrowlake_places "
        "with range=week. Weeks are ISO keys, YYYY-Www.",
        MCPTools::schema(
            Object{
                {"from", text("First ISO week, inclusive, as YYYY-Www.")},
                {"to", text("Last ISO week, inclusive, as YYYY-Www.")},
                {"limit", MCPTools::limit("How many weeks, most recent last. Default 26.", AccessSchema::maxWeekPageSize)},
            },
            {})));
    tools.push_back(makeTool(
        "stats", "Statistics for a range",
        "Use this for the numbers: per-day statistics plus one aggregate over the range — total "
        "and average active minutes, active minutes by hour of day, top apps by estimated "
        "minutes, prompt counts per agent, file changes and top directories, and time spent in "
        "windows whose titles were deliberately not recorded. These survive the raw events, so "
        "they work for any day Morrowlake has ever summarized. App minutes are estimated from "
        "focused-window samples and scaled onto real active time: an ordering, not a stopwatch. "
        "Defaults to the last 28 days.",
        MCPTools::schema(Object{{"from", MCPTools::dayFrom()}, {"to", MCPTools::dayTo()}}, {})));
    tools.push_back(makeTool(
        "raw_events", "Raw events",
        "Use this for the `events` table itself: focused-window titles, agent prompts and "
        "session boundaries, exactly as recorded. File changes and agent intervals are **not** "
        "here — since v0.2 they have their own tables and their own tools, morrowlake_changes "
        "and morrowlake_agent_work; `kind: file` events are legacy rows nothing writes any more. "
        "These exist only inside the raw-retention window ("
        + n(Defaults::rawRetentionDays) +
        " days by default, configurable). Some window events carry `hidden` and no title — an "
        "\"Always ignore\" rule blanked them when they were recorded and the title was never "
        "stored. Page with `cursor`: pass back the `next_cursor` from the previous response. At "
        "most "
        + n(AccessSchema::maxEventPageSize) +
        " events per call.",
        MCPTools::schema(
            Object{
                {"kind", choice(rawValues(EventKind::activity()), "Only this kind of event.")},
                {"source", text("Only this source: an app bundle id for window events, `claude` or `codex` for "
                                "prompts.")},
                {"from", MCPTools::dayFrom()},
                {"to", MCPTools::dayTo()},
                {"limit", MCPTools::limit("How many events. Default " + n(AccessSchema::defaultEventPageSize) + ".",
                                          AccessSchema::maxEventPageSize)},
                {"cursor", cursor},
            },
            {})));
    tools.push_back(makeTool(
        "search", "Search",
        "Use this to find where a word appears in legacy *written* text an older version stored: "
        "thread names and their old names, thread-day summaries, evidence quotes and day notes "
        "when the user has allowed them. It does not search places, paths or window titles — for "
        "a folder or a file, inspect morrowlake_places, then call morrowlake_changes with "
        "`under`. morrowlake_places has no `under` argument. Case- and accent-insensitive. "
        "Returns the matching text with its date and thread. Defaults to the last year.",
        MCPTools::schema(
            Object{
                {"q", JSONValue::object(
                          {{"type", "string"}, {"minLength", 2}, {"description", "The text to look for."}})},
                {"from", MCPTools::dayFrom()},
                {"to", MCPTools::dayTo()},
                {"limit", MCPTools::limit("How many hits. Default " + n(AccessSchema::defaultSearchResults) + ".",
                                          AccessSchema::maxSearchResults)},
            },
            {"q"})));
    return tools;
}

}  // namespace

JSONValue MCPTool::json() const {
    return JSONValue::object(
        {{"name", name}, {"title", title}, {"description", description}, {"inputSchema", inputSchema}});
}

JSONValue MCPTools::schema(JSONValue::Object properties, std::vector<std::string> required) {
    JSONValue::Array names(required.begin(), required.end());
    return JSONValue::object({{"type", "object"},
                              {"properties", JSONValue(std::move(properties))},
                              {"required", JSONValue(std::move(names))},
                              {"additionalProperties", false}});
}

JSONValue MCPTools::limit(std::string description, int64_t max) {
    return JSONValue::object(
        {{"type", "integer"}, {"minimum", 1}, {"maximum", max}, {"description", std::move(description)}});
}

const JSONValue& MCPTools::dayFrom() {
    static const JSONValue value =
        text("First day, inclusive, as YYYY-MM-DD in the user's local calendar. Omit for a sensible default.");
    return value;
}

const JSONValue& MCPTools::dayTo() {
    static const JSONValue value = text("Last day, inclusive, as YYYY-MM-DD. Omit for today.");
    return value;
}

const std::vector<MCPTool>& MCPTools::all() {
    static const std::vector<MCPTool> tools = catalogue();
    return tools;
}

const MCPTool& MCPTools::overview() { return all()[0]; }
const MCPTool& MCPTools::places() { return all()[1]; }
const MCPTool& MCPTools::dayLanes() { return all()[2]; }
const MCPTool& MCPTools::changes() { return all()[3]; }
const MCPTool& MCPTools::agentWork() { return all()[4]; }
const MCPTool& MCPTools::listDays() { return all()[5]; }
const MCPTool& MCPTools::getDay() { return all()[6]; }
const MCPTool& MCPTools::listThreads() { return all()[7]; }
const MCPTool& MCPTools::getThread() { return all()[8]; }
const MCPTool& MCPTools::listWeeks() { return all()[9]; }
const MCPTool& MCPTools::stats() { return all()[10]; }
const MCPTool& MCPTools::rawEvents() { return all()[11]; }
const MCPTool& MCPTools::search() { return all()[12]; }

const MCPTool* MCPTools::tool(std::string_view name) {
    for (const MCPTool& tool : all()) {
        if (tool.name == name) return &tool;
    }
    return nullptr;
}

const JSONValue& MCPTools::listJSON() {
    static const JSONValue list = [] {
        JSONValue::Array tools;
        for (const MCPTool& tool : all()) tools.push_back(tool.json());
        return JSONValue::object({{"tools", JSONValue(std::move(tools))}});
    }();
    return list;
}

}  // namespace morrowlake
