#include "App/Features/MainWindow/MainWindowModel.hpp"

namespace morrowlake {

MainWindowModel::MainWindowModel(Operations operations, std::filesystem::path settingsFile)
    : operations_(std::move(operations)), settingsFile_(std::move(settingsFile)) {}

void MainWindowModel::shown() {
    if (shown_) return;
    shown_ = true;
    starting_ = true;
    MainTask<void>::startDetached(start(QPointer<MainWindowModel>(this), operations_.bootstrap, ++showing_));
}

void MainWindowModel::hidden() {
    shown_ = false;
    starting_ = false;
    ++showing_;
}

MainTask<void> MainWindowModel::start(QPointer<MainWindowModel> self, std::function<MainTask<void>()> bootstrap,
                                      std::uint64_t showing) {
    // Start-up runs to its end whatever happens to the window; only what follows is the showing's.
    if (bootstrap) {
        MainTask<void> starting = bootstrap();
        co_await std::move(starting);
    }
    if (!self || self->showing_ != showing) co_return;
    self->starting_ = false;
    if (self->operations_.loadSavedTrackers) self->operations_.loadSavedTrackers();
}

}  // namespace morrowlake
