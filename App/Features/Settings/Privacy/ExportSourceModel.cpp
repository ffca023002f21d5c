#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"

#include <utility>

namespace morrowlake {

ExportSourceModel::ExportSourceModel(Services services) : services_(std::move(services)) {}

void ExportSourceModel::setIsDatabaseOpen(bool value) {
    if (isDatabaseOpen_ == value) return;
    isDatabaseOpen_ = value;
    Q_EMIT changed();
}

}  // namespace morrowlake
