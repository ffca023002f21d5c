#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"

namespace morrowlake {

ClearHistoryModel::ClearHistoryModel(Clear clear) : clear_(std::move(clear)) {}

MainTask<void> ClearHistoryModel::clear(HistoryRemovalRange range) const { return clear_(range); }

}  // namespace morrowlake
