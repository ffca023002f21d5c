#include "App/Features/Capture/CaptureStatusModel.hpp"

#include "App/Startup/WatchedFolderReview.hpp"

namespace morrowlake {

namespace {

MainTask<void> noCaptureStep() { co_return; }

MainTask<void> runCaptureStep(const std::function<MainTask<void>()>& operation) {
    return operation ? operation() : noCaptureStep();
}

MainTask<void> startingThenRefreshing(std::function<MainTask<void>()> start, std::function<MainTask<void>()> refresh) {
    // Named locals: g++ 12 may destroy a temporary inside a co_await expression twice.
    MainTask<void> started = runCaptureStep(start);
    co_await std::move(started);
    MainTask<void> refreshed = runCaptureStep(refresh);
    co_await std::move(refreshed);
}

MainTask<void> reviewingThenAdding(asio::any_io_executor blocking,
                                   std::function<MainTask<void>(std::vector<std::filesystem::path>)> add) {
    MainTask<std::vector<std::filesystem::path>> choosing = WatchedFolderReview::choose(std::move(blocking));
    std::vector<std::filesystem::path> chosen = co_await std::move(choosing);
    if (chosen.empty() || !add) co_return;
    MainTask<void> adding = add(std::move(chosen));
    co_await std::move(adding);
}

MainTask<RedactionResult> nothingRedacted() { co_return RedactionResult{}; }

}  // namespace

CaptureStatusModel::CaptureStatusModel(Operations operations) : operations_(std::move(operations)) {}

void CaptureStatusModel::setValue(const Status& value) {
    if (value == value_) return;
    value_ = value;
    Q_EMIT changed();
}

MainTask<void> CaptureStatusModel::showing() const {
    return startingThenRefreshing(operations_.start, operations_.refresh);
}

MainTask<void> CaptureStatusModel::refresh() const { return runCaptureStep(operations_.refresh); }

MainTask<void> CaptureStatusModel::pause(PauseDuration duration) const {
    return operations_.pause ? operations_.pause(duration) : noCaptureStep();
}

MainTask<void> CaptureStatusModel::resume() const { return runCaptureStep(operations_.resume); }

MainTask<void> CaptureStatusModel::addReviewedFolders() const {
    return reviewingThenAdding(blocking(), operations_.addRoots);
}

MainTask<void> CaptureStatusModel::removeRoot(std::string path) const {
    return operations_.removeRoot ? operations_.removeRoot(std::move(path)) : noCaptureStep();
}

MainTask<RedactionResult> CaptureStatusModel::redactAlreadyRecorded() const {
    return operations_.redactAlreadyRecorded ? operations_.redactAlreadyRecorded() : nothingRedacted();
}

void CaptureStatusModel::relaunch() const {
    if (operations_.relaunch) operations_.relaunch();
}

asio::any_io_executor CaptureStatusModel::blocking() const {
    return operations_.blocking ? operations_.blocking() : asio::any_io_executor{};
}

}  // namespace morrowlake
