#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Diagnostics/DiagnosticScrubber.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

// The process's own recent notices and errors, read back from the journal (or, when no
// journal can be read, from what `Log` kept in memory), rebuilt from their format pieces
// with each argument's privacy honoured and every shown argument scrubbed.
struct DiagnosticLog {
    static constexpr const char* redacted = "\u2039private\u203A";

    enum class Level { notice, error, fault };
    static const char* rawValue(Level level);
    static std::optional<Level> level(std::string_view rawValue);

    struct Entry {
        Instant date{};
        Level level = Level::notice;
        std::string category;
        std::string message;

        bool operator==(const Entry&) const = default;
    };

    struct Component {
        struct Value {
            enum class Kind { string, number, none };
            Kind kind = Kind::none;
            std::string text;
            double number = 0;

            static Value string(std::string text) { return {Kind::string, std::move(text), 0}; }
            static Value of(double number) { return {Kind::number, {}, number}; }
            static Value none() { return {}; }
            bool operator==(const Value&) const = default;
        };
        std::string literal;
        std::string placeholder;
        Value value;

        bool operator==(const Component&) const = default;
    };

    // One stored log message before it is rebuilt.
    struct StoredEntry {
        Instant date{};
        LogLevel level = LogLevel::info;
        std::string category;
        std::vector<LogComponent> components;
    };

    // Where messages are read from: every message of this process and subsystem from
    // `since`, in time order. False when the store cannot be opened or read.
    using Store = std::function<bool(const std::string& subsystem, Instant since,
                                     const std::function<void(StoredEntry&&)>& onEntry)>;
    // The journal: this process and boot, the subsystem's field.
    static Store journal();
    // What `Log` keeps in memory.
    static Store kept();

    // The newest `limit` notices and above since `since`, oldest first; the journal, else
    // the kept records. Never fails.
    static std::vector<Entry> recent(const std::string& subsystem, Instant since, int64_t limit,
                                     const DiagnosticScrubber& scrubber);
    static std::vector<Entry> recent(const std::string& subsystem, Instant since, int64_t limit,
                                     const DiagnosticScrubber& scrubber, const std::vector<Store>& stores);

    static std::string message(const std::vector<Component>& components, const DiagnosticScrubber& scrubber);
    static std::string argument(const Component& component, const DiagnosticScrubber& scrubber);
    static std::set<std::string> attributes(std::string_view placeholder);

    static Component component(const LogComponent& stored);
    // When this process started (/proc), else 24 hours before now.
    static Instant launchDate(Instant now);
    // When this process started; none when /proc cannot tell.
    static std::optional<Instant> processStart();
};

}  // namespace morrowlake
