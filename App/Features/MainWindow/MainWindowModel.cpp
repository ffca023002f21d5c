#include "App/Features/MainWindow/MainWindowModel.hpp"

namespace morrowlake {

MainWindowModel::MainWindowModel(Operations operations, std::filesystem::path settingsFile)
    : operations_(std::move(operations)), settingsFile_(std::move(settingsFile)) {}

}  // namespace morrowlake
