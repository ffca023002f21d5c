#include "Collectors/Framework/StoredCaptureExclusionRecorder.hpp"

#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateStore.hpp"

namespace morrowlake {

StoredCaptureExclusionRecorder::StoredCaptureExclusionRecorder(std::shared_ptr<CollectorStateStore> store)
    : store_(std::move(store)) {}

void StoredCaptureExclusionRecorder::open(int64_t now, std::optional<int64_t> until) {
    store_->updateCaptureExclusions(CaptureExclusions::allToolsKey, now,
                                    [&](CaptureExclusions& windows) { windows.open(now, until); });
}

void StoredCaptureExclusionRecorder::close(int64_t now) {
    store_->updateCaptureExclusions(CaptureExclusions::allToolsKey, now,
                                    [&](CaptureExclusions& windows) { windows.close(now); });
}

}  // namespace morrowlake
