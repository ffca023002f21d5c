#include "App/UI/Settings/DiagnosticReportSheet.hpp"

namespace morrowlake {

DiagnosticReportSheet::DiagnosticReportSheet(std::shared_ptr<DiagnosticReportSession> session, AppModel& model,
                                             QWidget* parent)
    : QWidget(parent), session(std::move(session)), model(model) {
    setObjectName("diagnostic-report-sheet");
    setMinimumSize(560, 420);
}

}  // namespace morrowlake
