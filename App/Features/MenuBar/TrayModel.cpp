#include "App/Features/MenuBar/TrayModel.hpp"

namespace morrowlake {

TrayModel::TrayModel(Operations operations) : operations_(std::move(operations)) {}

}  // namespace morrowlake
