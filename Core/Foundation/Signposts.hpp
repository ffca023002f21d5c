#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/Foundation/Log.hpp"

namespace morrowlake {

// Performance intervals, written as log lines of their category (level info) with the journal
// fields MORROWLAKE_SIGNPOST ("begin", "end", "event"), MORROWLAKE_SIGNPOST_NAME and
// MORROWLAKE_SIGNPOST_ID; the end line carries the elapsed seconds.
class Signposter {
public:
    explicit Signposter(std::string category);
    const Logger& logger() const { return logger_; }

    // One running interval; it ends when `end` is called or when it is destroyed, whichever
    // comes first, so every way out of a scope ends it exactly once.
    class Interval {
    public:
        Interval(Interval&& other) noexcept;
        Interval& operator=(Interval&& other) noexcept;
        Interval(const Interval&) = delete;
        Interval& operator=(const Interval&) = delete;
        ~Interval();

        void end();
        bool isEnded() const { return signposter_ == nullptr; }
        const std::string& name() const { return name_; }
        uint64_t identifier() const { return identifier_; }

    private:
        friend class Signposter;
        Interval(const Signposter* signposter, std::string name, uint64_t identifier);
        const Signposter* signposter_;
        std::string name_;
        uint64_t identifier_;
        std::chrono::steady_clock::time_point start_;
    };

    [[nodiscard]] Interval beginInterval(std::string_view name) const;
    void emitEvent(std::string_view name) const;

private:
    Logger logger_;
};

struct Signposts {
    // Category "perf".
    static const Signposter& perf();

    struct Name {
        static constexpr const char* retention = "retention";
    };
};

}  // namespace morrowlake
