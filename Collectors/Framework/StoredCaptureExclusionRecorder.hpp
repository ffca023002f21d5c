#pragma once

#include <memory>

#include "Collectors/Framework/CaptureExclusionRecorder.hpp"

namespace morrowlake {

class CollectorStateStore;

// Keeps the all-tools exclusion windows in the collector-state table, each change in
// one write transaction.
class StoredCaptureExclusionRecorder final : public CaptureExclusionRecorder {
public:
    explicit StoredCaptureExclusionRecorder(std::shared_ptr<CollectorStateStore> store);
    void open(int64_t now, std::optional<int64_t> until) override;
    void close(int64_t now) override;

private:
    std::shared_ptr<CollectorStateStore> store_;
};

}  // namespace morrowlake
