#include "Core/Diagnostics/DiagnosticLog.hpp"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <deque>

#include "Platform/Linux/Journal/JournalReader.hpp"
#include "Platform/Linux/Proc/ProcReader.hpp"

namespace morrowlake {
namespace {

std::optional<DiagnosticLog::Level> shownLevel(LogLevel level) {
    switch (level) {
        case LogLevel::notice: return DiagnosticLog::Level::notice;
        case LogLevel::error: return DiagnosticLog::Level::error;
        case LogLevel::fault: return DiagnosticLog::Level::fault;
        default: return std::nullopt;
    }
}

std::optional<LogLevel> logLevel(std::string_view name) {
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::error, LogLevel::fault}) {
        if (name == logLevelName(level)) return level;
    }
    return std::nullopt;
}

std::string lowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string shortestDecimal(double value) {
    char buffer[64];
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (status != std::errc()) return std::to_string(value);
    return std::string(buffer, end);
}

}  // namespace

const char* DiagnosticLog::rawValue(Level level) {
    switch (level) {
        case Level::notice: return "notice";
        case Level::error: return "error";
        case Level::fault: return "fault";
    }
    return "notice";
}

std::optional<DiagnosticLog::Level> DiagnosticLog::level(std::string_view rawValue) {
    if (rawValue == "notice") return Level::notice;
    if (rawValue == "error") return Level::error;
    if (rawValue == "fault") return Level::fault;
    return std::nullopt;
}

DiagnosticLog::Store DiagnosticLog::journal() {
    return [](const std::string& subsystem, Instant since, const std::function<void(StoredEntry&&)>& onEntry) {
        platform::journal::Query query;
        query.matches.emplace_back("_PID", std::to_string(::getpid()));
        std::string boot = platform::journal::bootID();
        if (!boot.empty()) query.matches.emplace_back("_BOOT_ID", boot);
        query.matches.emplace_back("MORROWLAKE_SUBSYSTEM", subsystem);
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since.time_since_epoch()).count();
        query.sinceRealtimeMicroseconds = micros > 0 ? static_cast<uint64_t>(micros) : 0;
        query.fields = {"MORROWLAKE_LEVEL", "MORROWLAKE_CATEGORY", "MORROWLAKE_FORMAT", "MORROWLAKE_ARGUMENTS"};
        int result = platform::journal::read(query, [&](platform::journal::Entry&& entry) {
            auto found = entry.fields.find("MORROWLAKE_LEVEL");
            std::optional<LogLevel> level = found == entry.fields.end() ? std::nullopt : logLevel(found->second);
            if (!level || !shownLevel(*level)) return;
            StoredEntry stored;
            stored.date = Instant(std::chrono::duration_cast<Instant::duration>(
                std::chrono::microseconds(static_cast<int64_t>(entry.realtimeMicroseconds))));
            stored.level = *level;
            stored.category = entry.fields["MORROWLAKE_CATEGORY"];
            stored.components = Log::components(entry.fields["MORROWLAKE_FORMAT"], entry.fields["MORROWLAKE_ARGUMENTS"]);
            onEntry(std::move(stored));
        });
        return result >= 0;
    };
}

DiagnosticLog::Store DiagnosticLog::kept() {
    return [](const std::string& subsystem, Instant since, const std::function<void(StoredEntry&&)>& onEntry) {
        for (LogRecord& record : Log::recentRecords()) {
            if (record.subsystem != subsystem || record.date < since) continue;
            onEntry(StoredEntry{record.date, record.level, std::move(record.category), std::move(record.components)});
        }
        return true;
    };
}

std::vector<DiagnosticLog::Entry> DiagnosticLog::recent(const std::string& subsystem, Instant since, int64_t limit,
                                                        const DiagnosticScrubber& scrubber) {
    return recent(subsystem, since, limit, scrubber, {journal(), kept()});
}

std::vector<DiagnosticLog::Entry> DiagnosticLog::recent(const std::string& subsystem, Instant since, int64_t limit,
                                                        const DiagnosticScrubber& scrubber,
                                                        const std::vector<Store>& stores) {
    if (limit < 1) return {};
    size_t keep = static_cast<size_t>(limit);
    std::deque<StoredEntry> working;
    for (const Store& store : stores) {
        working.clear();
        bool read = false;
        try {
            read = store(subsystem, since, [&](StoredEntry&& entry) {
                if (!shownLevel(entry.level)) return;
                working.push_back(std::move(entry));
                // Trimmed in batches, so a long log never holds more than 2 × limit + 1.
                if (working.size() > 2 * keep) working.erase(working.begin(), working.end() - static_cast<long>(keep));
            });
        } catch (const std::exception&) {
            read = false;
        }
        if (read) break;
        working.clear();
    }
    size_t first = working.size() > keep ? working.size() - keep : 0;
    std::vector<Entry> entries;
    entries.reserve(working.size() - first);
    for (size_t i = first; i < working.size(); ++i) {
        StoredEntry& stored = working[i];
        std::vector<Component> components;
        components.reserve(stored.components.size());
        for (const LogComponent& piece : stored.components) components.push_back(component(piece));
        entries.push_back(Entry{stored.date, *shownLevel(stored.level), stored.category, message(components, scrubber)});
    }
    return entries;
}

std::string DiagnosticLog::message(const std::vector<Component>& components, const DiagnosticScrubber& scrubber) {
    std::string text;
    for (const Component& piece : components) {
        std::string_view literal = piece.literal;
        for (size_t i = 0; i < literal.size(); ++i) {
            text += literal[i];
            if (literal[i] == '%' && i + 1 < literal.size() && literal[i + 1] == '%') ++i;
        }
        if (!piece.placeholder.empty()) text += argument(piece, scrubber);
    }
    return text;
}

std::string DiagnosticLog::argument(const Component& component, const DiagnosticScrubber& scrubber) {
    std::set<std::string> words = attributes(component.placeholder);
    if (words.count("private") || words.count("sensitive")) return redacted;
    switch (component.value.kind) {
        case Component::Value::Kind::string:
            return words.count("public") ? scrubber.scrub(component.value.text) : std::string(redacted);
        case Component::Value::Kind::number: {
            double number = component.value.number;
            if (words.count("bool")) return number != 0 ? "true" : "false";
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
                return std::to_string(static_cast<int64_t>(number));
            }
            return shortestDecimal(number);
        }
        case Component::Value::Kind::none:
            return redacted;
    }
    return redacted;
}

std::set<std::string> DiagnosticLog::attributes(std::string_view placeholder) {
    size_t open = placeholder.find("%{");
    if (open == std::string_view::npos) return {};
    size_t close = placeholder.find('}', open + 2);
    if (close == std::string_view::npos) return {};
    std::string_view inside = placeholder.substr(open + 2, close - open - 2);
    std::set<std::string> words;
    while (true) {
        size_t comma = inside.find(',');
        std::string_view piece = inside.substr(0, comma);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
        if (!piece.empty()) words.insert(lowerASCII(std::string(piece)));
        if (comma == std::string_view::npos) break;
        inside.remove_prefix(comma + 1);
    }
    return words;
}

DiagnosticLog::Component DiagnosticLog::component(const LogComponent& stored) {
    Component piece{stored.literal, stored.placeholder, Component::Value::none()};
    if (stored.isPrivate) return piece;
    if (stored.number) piece.value = Component::Value::of(*stored.number);
    else if (stored.text) piece.value = Component::Value::string(*stored.text);
    return piece;
}

std::optional<Instant> DiagnosticLog::processStart() {
    std::optional<double> started = platform::proc::ProcReader().startTime(::getpid());
    if (!started) return std::nullopt;
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(*started)));
}

Instant DiagnosticLog::launchDate(Instant now) { return processStart().value_or(now - std::chrono::hours(24)); }

}  // namespace morrowlake
