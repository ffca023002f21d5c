#pragma once

#include <chrono>
#include <concepts>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morrowlake {

// One argument of a log line. Format strings keep the unified-log style:
// "%{public}s", "%{private}s", "%s", "%d", "%ld", "%lld", "%u", "%f", "%.1f", "%@".
// Each % token takes one argument; "{private}" renders "<private>", "{public}" the value;
// without a marker strings are private and numbers public. "%%" is a literal %.
class LogArg {
public:
    LogArg(const char* text);
    LogArg(std::string_view text);
    LogArg(const std::string& text);
    LogArg(const std::filesystem::path& path);
    template <std::integral T>
    LogArg(T value) : text_(std::to_string(value)), isNumber_(true), number_(static_cast<double>(value)),
                      integer_(static_cast<long long>(value)), isInteger_(true) {}
    LogArg(double value);

    const std::string& text() const { return text_; }
    bool isNumber() const { return isNumber_; }
    double number() const { return number_; }  // 0 for a text
    bool isInteger() const { return isInteger_; }
    long long integer() const { return integer_; }

private:
    std::string text_;
    bool isNumber_ = false;
    double number_ = 0;
    long long integer_ = 0;
    bool isInteger_ = false;
};

enum class LogLevel { debug, info, notice, error, fault };

// "debug", "info", "notice", "error", "fault".
const char* logLevelName(LogLevel level);

// One piece of a logged message, as DiagnosticLog reads it back: the literal text before a
// placeholder, the placeholder itself ("%{public}s", empty for a trailing literal) and the
// argument's value, which is absent for a private argument (never written anywhere).
struct LogComponent {
    std::string literal;
    std::string placeholder;
    std::optional<std::string> text;    // a shown text argument
    std::optional<double> number;       // a shown numeric argument
    bool isPrivate = false;

    bool operator==(const LogComponent&) const = default;
};

struct LogRecord {
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::info;
    std::string message;  // private values already "<private>"

    std::string format;                     // the format as the code wrote it
    std::vector<LogComponent> components;   // the format split at its placeholders
    std::chrono::system_clock::time_point date{};
    std::vector<std::pair<std::string, std::string>> extraFields;  // e.g. signpost fields, journal names
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

class Logger {
public:
    explicit Logger(std::string category);
    const std::string& category() const { return category_; }

    void debug(std::string_view format, std::initializer_list<LogArg> args = {}) const;
    void info(std::string_view format, std::initializer_list<LogArg> args = {}) const;
    void notice(std::string_view format, std::initializer_list<LogArg> args = {}) const;
    void error(std::string_view format, std::initializer_list<LogArg> args = {}) const;
    void fault(std::string_view format, std::initializer_list<LogArg> args = {}) const;

    // A caught failure with its reason. `format` takes `args` and then the failure's
    // description ("Could not save %{public}s: %{private}s"); a format with no placeholder left
    // for it gets ": %{private}s" appended. The failure's type goes in the public field
    // "MORROWLAKE_FAILURE_TYPE". The first form builds no argument list, so it is safe inside a
    // coroutine body (docs/ARCHITECTURE.md).
    void failure(std::string_view format, const std::exception_ptr& failure, LogLevel level = LogLevel::error) const;
    void failure(std::string_view format, std::initializer_list<LogArg> args, const std::exception_ptr& failure,
                 LogLevel level = LogLevel::error) const;

    void log(LogLevel level, std::string_view format, std::initializer_list<LogArg> args) const;
    // With extra journal fields ("MORROWLAKE_SIGNPOST", …); names are upper case.
    void log(LogLevel level, std::string_view format, std::initializer_list<LogArg> args,
             std::vector<std::pair<std::string, std::string>> extraFields) const;

private:
    std::string category_;
};

struct Log {
    static constexpr const char* subsystem = "com.morrowlake.app";

    static Logger make(std::string_view category);
    static const Logger& app();
    static const Logger& database();
    static const Logger& store();
    static const Logger& parser();
    static const Logger& retention();
    static const Logger& registry();
    static const Logger& settings();
    static const Logger& collectors();
    static const Logger& summarizer();
    static const Logger& access();

    static const Logger& perf();

    // The text that stands for a private argument.
    static constexpr const char* privateText = "<private>";

    // Renders a format with its arguments, private values as "<private>".
    static std::string render(std::string_view format, std::initializer_list<LogArg> args);
    // The format split at its placeholders, with each argument's shown value (none when private).
    static std::vector<LogComponent> components(std::string_view format, std::initializer_list<LogArg> args);

    // The components of a record read back from the journal: its MORROWLAKE_FORMAT and its
    // MORROWLAKE_ARGUMENTS (a JSON array; null for a private argument). Bad JSON: no arguments.
    static std::vector<LogComponent> components(std::string_view format, std::string_view argumentsJSON);

    // The newest notice-and-above records of this process, oldest first, kept in memory so a
    // report can show them when no journal can be read (at most `keptRecords`).
    static constexpr size_t keptRecords = 300;
    static std::vector<LogRecord> recentRecords();

    // nullptr restores journald (stderr when no journal is reachable).
    static void setSinkForTesting(std::shared_ptr<LogSink> sink);
    // Whether records go to stderr when no journal is reachable (by default they do). A
    // program whose stderr speaks to a person turns this off: its log is the journal's only.
    static void setStderrFallback(bool enabled);

    // The journal fields of a record: MESSAGE, PRIORITY, SYSLOG_IDENTIFIER, SYSLOG_PID,
    // MORROWLAKE_SUBSYSTEM, MORROWLAKE_CATEGORY, MORROWLAKE_LEVEL, MORROWLAKE_FORMAT,
    // MORROWLAKE_ARGUMENTS (a JSON array: text, number or null for a private argument), then the extras.
    static std::vector<std::string> journalFields(const LogRecord& record);
    // The stderr line of a record (ends with a line feed).
    static std::string stderrLine(const LogRecord& record);
    // Lowest level written to stderr when no journal is reachable: MORROWLAKE_LOG_LEVEL
    // ("debug", "info", "notice", "error", "fault", "off"), by default notice. nullopt = off.
    static std::optional<LogLevel> stderrThreshold();
};

}  // namespace morrowlake
