#pragma once

#include <exception>
#include <string>
#include <vector>

#include "Core/Concurrency/LatestStream.hpp"
#include "Collectors/Framework/FileChange.hpp"
#include "Collectors/Framework/FileEventSource.hpp"

namespace morrowlake::testing {

// A file event source whose stream the test feeds; `failure`, when set, is thrown by start.
class FakeFileEventSource final : public FileEventSource {
public:
    LatestStream<FileChange> start(const std::vector<std::string>& roots) override {
        ++starts;
        startedRoots = roots;
        if (failure) std::rethrow_exception(failure);
        auto [feed, stream] = LatestStream<FileChange>::make(8192);
        this->feed = feed;
        return std::move(stream);
    }
    void stop() override {
        ++stops;
        feed.finish();
    }

    int starts = 0;
    int stops = 0;
    std::vector<std::string> startedRoots;
    std::exception_ptr failure;
    StreamFeed<FileChange> feed;
};

}  // namespace morrowlake::testing
