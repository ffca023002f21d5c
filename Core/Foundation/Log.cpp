#include "Core/Foundation/Log.hpp"

#include "Core/Foundation/MorrowlakeError.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <span>

#include <nlohmann/json.hpp>

#include "Core/Foundation/ISO8601.hpp"
#include "Platform/Linux/Journal/Journal.hpp"

extern "C" char* program_invocation_short_name;  // glibc

namespace morrowlake {

LogArg::LogArg(const char* text) : text_(text ? text : "(null)") {}
LogArg::LogArg(std::string_view text) : text_(text) {}
LogArg::LogArg(const std::string& text) : text_(text) {}
LogArg::LogArg(const std::filesystem::path& path) : text_(path.string()) {}
LogArg::LogArg(double value) : isNumber_(true), number_(value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    text_ = buffer;
}

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::notice: return "notice";
        case LogLevel::error: return "error";
        case LogLevel::fault: return "fault";
    }
    return "info";
}

namespace {

int journalPriority(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return 7;   // LOG_DEBUG
        case LogLevel::info: return 6;    // LOG_INFO
        case LogLevel::notice: return 5;  // LOG_NOTICE
        case LogLevel::error: return 3;   // LOG_ERR
        case LogLevel::fault: return 2;   // LOG_CRIT
    }
    return 6;
}

// One "%…" token of a format: its text, its attribute words and its printf parts.
struct Placeholder {
    std::string text;         // "%{public}.1f"
    std::string attributes;   // "public"
    std::string printfSpec;   // "%.1f" without attributes and length modifiers
    char conversion = 's';
};

bool hasAttribute(const std::string& attributes, std::string_view word) {
    size_t start = 0;
    while (start <= attributes.size()) {
        size_t end = attributes.find(',', start);
        if (end == std::string::npos) end = attributes.size();
        std::string_view piece(attributes.data() + start, end - start);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (piece == word) return true;
        start = end + 1;
    }
    return false;
}

// Parses the token at format[i] == '%' (not "%%"); returns false when it is unfinished.
bool parsePlaceholder(std::string_view format, size_t& i, Placeholder& out) {
    size_t start = i;
    size_t j = i + 1;
    std::string attributes;
    if (j < format.size() && format[j] == '{') {
        size_t close = format.find('}', j);
        if (close == std::string_view::npos) return false;
        attributes = std::string(format.substr(j + 1, close - j - 1));
        j = close + 1;
    }
    std::string spec = "%";
    while (j < format.size() && std::string_view("-+ #0'").find(format[j]) != std::string_view::npos) spec += format[j++];
    while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '*')) {
        if (format[j] != '*') spec += format[j];
        ++j;
    }
    if (j < format.size() && format[j] == '.') {
        spec += format[j++];
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) spec += format[j++];
    }
    while (j < format.size() && std::string_view("hlqLjzt").find(format[j]) != std::string_view::npos) ++j;
    if (j >= format.size()) return false;
    char conversion = format[j];
    if (!(std::isalpha(static_cast<unsigned char>(conversion)) || conversion == '@')) return false;
    ++j;
    out.text = std::string(format.substr(start, j - start));
    out.attributes = std::move(attributes);
    out.printfSpec = std::move(spec);
    out.conversion = conversion;
    i = j;
    return true;
}

bool isPrivate(const Placeholder& placeholder, const LogArg& arg) {
    if (hasAttribute(placeholder.attributes, "private") || hasAttribute(placeholder.attributes, "sensitive")) return true;
    if (hasAttribute(placeholder.attributes, "public")) return false;
    return !arg.isNumber();  // strings are private by default, numbers public
}

std::string formatted(const Placeholder& p, const LogArg& arg) {
    char buffer[128];
    const std::string& spec = p.printfSpec;
    switch (p.conversion) {
        case 'd':
        case 'i':
        case 'D':
            if (!arg.isNumber()) return arg.text();
            {
                long long value = arg.isInteger() ? arg.integer() : std::llround(arg.number());
                std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(), value);
            }
            return buffer;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'U':
        case 'O':
            if (!arg.isNumber()) return arg.text();
            {
                unsigned long long value = arg.isInteger() ? static_cast<unsigned long long>(arg.integer())
                                                           : static_cast<unsigned long long>(std::llround(arg.number()));
                char conversion = p.conversion == 'U' ? 'u' : p.conversion == 'O' ? 'o' : p.conversion;
                std::snprintf(buffer, sizeof buffer, (spec + "ll" + conversion).c_str(), value);
            }
            return buffer;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (!arg.isNumber()) return arg.text();
            std::snprintf(buffer, sizeof buffer, (spec + p.conversion).c_str(), arg.number());
            return buffer;
        case 'c':
            if (arg.isInteger()) return std::string(1, static_cast<char>(arg.integer()));
            return arg.text();
        default:
            return arg.text();
    }
}

template <typename OnLiteral, typename OnPlaceholder>
void walk(std::string_view format, OnLiteral onLiteral, OnPlaceholder onPlaceholder) {
    size_t i = 0;
    std::string literal;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            literal += '%';
            i += 2;
            continue;
        }
        Placeholder placeholder;
        size_t j = i;
        if (!parsePlaceholder(format, j, placeholder)) {
            literal += format.substr(i);
            break;
        }
        onPlaceholder(std::move(literal), placeholder);
        literal.clear();
        i = j;
    }
    onLiteral(std::move(literal));
}

struct SinkState {
    std::mutex mutex;
    std::shared_ptr<LogSink> testSink;
    bool stderrFallback = true;
};

SinkState& sinkState() {
    static SinkState state;
    return state;
}

void writeToStderr(const LogRecord& record) {
    std::optional<LogLevel> threshold = Log::stderrThreshold();
    if (!threshold || record.level < *threshold) return;
    std::string line = Log::stderrLine(record);
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

struct KeptRecords {
    std::mutex mutex;
    std::deque<LogRecord> records;
};

KeptRecords& keptStore() {
    static KeptRecords kept;
    return kept;
}

void deliver(const LogRecord& record) {
    if (record.level >= LogLevel::notice) {
        std::lock_guard lock(keptStore().mutex);
        auto& records = keptStore().records;
        records.push_back(record);
        if (records.size() > Log::keptRecords) records.pop_front();
    }
    std::shared_ptr<LogSink> sink;
    bool fallback = true;
    {
        std::lock_guard lock(sinkState().mutex);
        sink = sinkState().testSink;
        fallback = sinkState().stderrFallback;
    }
    if (sink) {
        sink->write(record);
        return;
    }
    if (platform::journal::isReachable() && platform::journal::send(Log::journalFields(record)) >= 0) return;
    if (fallback) writeToStderr(record);
}

}  // namespace

namespace {

std::vector<LogComponent> componentsOf(std::string_view format, std::span<const LogArg> args) {
    std::vector<LogComponent> result;
    auto next = args.begin();
    walk(
        format,
        [&](std::string literal) {
            if (!literal.empty() || result.empty()) result.push_back(LogComponent{std::move(literal), "", {}, {}, false});
        },
        [&](std::string literal, const Placeholder& placeholder) {
            LogComponent component{std::move(literal), placeholder.text, {}, {}, false};
            if (next == args.end()) {
                component.isPrivate = true;  // no argument: nothing to show
            } else {
                const LogArg& arg = *next++;
                if (isPrivate(placeholder, arg)) {
                    component.isPrivate = true;
                } else if (arg.isNumber()) {
                    component.number = arg.number();
                } else {
                    component.text = arg.text();
                }
            }
            result.push_back(std::move(component));
        });
    return result;
}

std::string renderArgs(std::string_view format, std::span<const LogArg> args) {
    std::string out;
    auto next = args.begin();
    walk(
        format, [&](std::string literal) { out += literal; },
        [&](std::string literal, const Placeholder& placeholder) {
            out += literal;
            if (next == args.end()) return;
            const LogArg& arg = *next++;
            out += isPrivate(placeholder, arg) ? std::string(Log::privateText) : formatted(placeholder, arg);
        });
    return out;
}

}  // namespace

std::vector<LogComponent> Log::components(std::string_view format, std::initializer_list<LogArg> args) {
    return componentsOf(format, std::span<const LogArg>(args.begin(), args.size()));
}

std::vector<LogComponent> Log::components(std::string_view format, std::string_view argumentsJSON) {
    nlohmann::json arguments = nlohmann::json::parse(argumentsJSON, nullptr, false);
    if (!arguments.is_array()) arguments = nlohmann::json::array();
    std::vector<LogComponent> result;
    size_t next = 0;
    walk(
        format,
        [&](std::string literal) {
            if (!literal.empty() || result.empty()) result.push_back(LogComponent{std::move(literal), "", {}, {}, false});
        },
        [&](std::string literal, const Placeholder& placeholder) {
            LogComponent component{std::move(literal), placeholder.text, {}, {}, false};
            const nlohmann::json* argument = next < arguments.size() ? &arguments[next] : nullptr;
            ++next;
            if (argument && argument->is_number()) {
                component.number = argument->get<double>();
            } else if (argument && argument->is_string()) {
                component.text = argument->get<std::string>();
            } else {
                component.isPrivate = true;
            }
            result.push_back(std::move(component));
        });
    return result;
}

std::vector<LogRecord> Log::recentRecords() {
    std::lock_guard lock(keptStore().mutex);
    return {keptStore().records.begin(), keptStore().records.end()};
}

std::string Log::render(std::string_view format, std::initializer_list<LogArg> args) {
    return renderArgs(format, std::span<const LogArg>(args.begin(), args.size()));
}

std::vector<std::string> Log::journalFields(const LogRecord& record) {
    nlohmann::json arguments = nlohmann::json::array();
    for (const LogComponent& component : record.components) {
        if (component.placeholder.empty()) continue;
        if (component.isPrivate) arguments.push_back(nullptr);
        else if (component.number) arguments.push_back(*component.number);
        else arguments.push_back(component.text.value_or(""));
    }
    std::vector<std::string> fields;
    fields.push_back("MESSAGE=" + record.message);
    fields.push_back("PRIORITY=" + std::to_string(journalPriority(record.level)));
    fields.push_back(std::string("SYSLOG_IDENTIFIER=") +
                     (program_invocation_short_name ? program_invocation_short_name : "morrowlake"));
    fields.push_back("SYSLOG_PID=" + std::to_string(::getpid()));
    fields.push_back("MORROWLAKE_SUBSYSTEM=" + record.subsystem);
    fields.push_back("MORROWLAKE_CATEGORY=" + record.category);
    fields.push_back(std::string("MORROWLAKE_LEVEL=") + logLevelName(record.level));
    fields.push_back("MORROWLAKE_FORMAT=" + record.format);
    fields.push_back("MORROWLAKE_ARGUMENTS=" + arguments.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    for (const auto& [name, value] : record.extraFields) fields.push_back(name + "=" + value);
    return fields;
}

std::string Log::stderrLine(const LogRecord& record) {
    std::string line = ISO8601::string(record.date, true);
    line += ' ';
    line += program_invocation_short_name ? program_invocation_short_name : "morrowlake";
    line += '[' + std::to_string(::getpid()) + "] ";
    line += record.subsystem + ':' + record.category + ' ' + logLevelName(record.level) + ": ";
    line += record.message;
    line += '\n';
    return line;
}

std::optional<LogLevel> Log::stderrThreshold() {
    static const std::optional<LogLevel> threshold = [] () -> std::optional<LogLevel> {
        const char* value = std::getenv("MORROWLAKE_LOG_LEVEL");
        std::string text = value ? value : "";
        if (text == "debug") return LogLevel::debug;
        if (text == "info") return LogLevel::info;
        if (text == "error") return LogLevel::error;
        if (text == "fault") return LogLevel::fault;
        if (text == "off" || text == "none") return std::nullopt;
        return LogLevel::notice;
    }();
    return threshold;
}

void Log::setStderrFallback(bool enabled) {
    std::lock_guard lock(sinkState().mutex);
    sinkState().stderrFallback = enabled;
}

void Log::setSinkForTesting(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinkState().mutex);
    sinkState().testSink = std::move(sink);
}

Logger::Logger(std::string category) : category_(std::move(category)) {}

void Logger::debug(std::string_view format, std::initializer_list<LogArg> args) const { log(LogLevel::debug, format, args); }
void Logger::info(std::string_view format, std::initializer_list<LogArg> args) const { log(LogLevel::info, format, args); }
void Logger::notice(std::string_view format, std::initializer_list<LogArg> args) const { log(LogLevel::notice, format, args); }
void Logger::error(std::string_view format, std::initializer_list<LogArg> args) const { log(LogLevel::error, format, args); }
void Logger::fault(std::string_view format, std::initializer_list<LogArg> args) const { log(LogLevel::fault, format, args); }

void Logger::log(LogLevel level, std::string_view format, std::initializer_list<LogArg> args) const {
    log(level, format, args, {});
}

void Logger::failure(std::string_view format, const std::exception_ptr& failure, LogLevel level) const {
    this->failure(format, {}, failure, level);
}

void Logger::failure(std::string_view format, std::initializer_list<LogArg> args, const std::exception_ptr& failure,
                     LogLevel level) const {
    std::size_t placeholders = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') ++i;
        else ++placeholders;
    }
    std::string withReason(format);
    if (placeholders <= args.size()) withReason += ": %{private}s";
    std::vector<LogArg> all(args);
    all.emplace_back(describe(failure));
    LogRecord record;
    record.subsystem = Log::subsystem;
    record.category = category_;
    record.level = level;
    record.message = renderArgs(withReason, all);
    record.format = withReason;
    record.components = componentsOf(withReason, all);
    record.date = std::chrono::system_clock::now();
    record.extraFields = {{"MORROWLAKE_FAILURE_TYPE", describeType(failure)}};
    deliver(record);
}

void Logger::log(LogLevel level, std::string_view format, std::initializer_list<LogArg> args,
                 std::vector<std::pair<std::string, std::string>> extraFields) const {
    LogRecord record;
    record.subsystem = Log::subsystem;
    record.category = category_;
    record.level = level;
    record.message = Log::render(format, args);
    record.format = std::string(format);
    record.components = Log::components(format, args);
    record.date = std::chrono::system_clock::now();
    record.extraFields = std::move(extraFields);
    deliver(record);
}

Logger Log::make(std::string_view category) { return Logger(std::string(category)); }

#define MORROWLAKE_LOGGER(name)                  \
    const Logger& Log::name() {                  \
        static const Logger logger = make(#name); \
        return logger;                           \
    }
MORROWLAKE_LOGGER(app)
MORROWLAKE_LOGGER(database)
MORROWLAKE_LOGGER(store)
MORROWLAKE_LOGGER(parser)
MORROWLAKE_LOGGER(retention)
MORROWLAKE_LOGGER(registry)
MORROWLAKE_LOGGER(settings)
MORROWLAKE_LOGGER(collectors)
MORROWLAKE_LOGGER(summarizer)
MORROWLAKE_LOGGER(access)
MORROWLAKE_LOGGER(perf)
#undef MORROWLAKE_LOGGER

}  // namespace morrowlake
