#pragma once

#include "Core/Foundation/Log.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake::testing {

// Captures log records while installed; restores the journal when it goes.
class RecordingLogSink final : public LogSink, public std::enable_shared_from_this<RecordingLogSink> {
public:
    static std::shared_ptr<RecordingLogSink> install() {
        auto sink = std::make_shared<RecordingLogSink>();
        Log::setSinkForTesting(sink);
        return sink;
    }
    ~RecordingLogSink() override = default;

    void write(const LogRecord& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
    }

    std::vector<LogRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

    // The rendered messages at `level` or any level when none is given.
    std::vector<std::string> messages(std::optional<LogLevel> level = std::nullopt) const {
        std::vector<std::string> result;
        for (const auto& record : records())
            if (!level || record.level == *level) result.push_back(record.message);
        return result;
    }

    // Formats as the code wrote them.
    std::vector<std::string> formats(std::optional<LogLevel> level = std::nullopt) const {
        std::vector<std::string> result;
        for (const auto& record : records())
            if (!level || record.level == *level) result.push_back(record.format);
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

// Installs a recording sink for a scope.
struct ScopedLogRecording {
    std::shared_ptr<RecordingLogSink> sink = RecordingLogSink::install();
    ~ScopedLogRecording() { Log::setSinkForTesting(nullptr); }
};

}  // namespace morrowlake::testing
