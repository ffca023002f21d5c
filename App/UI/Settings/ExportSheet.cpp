#include "App/UI/Settings/ExportSheet.hpp"

namespace morrowlake {

ExportSheet::ExportSheet(std::shared_ptr<ExportSession> session, AppModel& model, QWidget* parent)
    : QWidget(parent), session(std::move(session)), model(model) {
    setObjectName("export-sheet");
    setMinimumSize(480, 320);
}

}  // namespace morrowlake
