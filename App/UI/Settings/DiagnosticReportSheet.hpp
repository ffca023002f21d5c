#pragma once

#include <QWidget>

#include <memory>

namespace morrowlake {

class AppModel;
class DiagnosticReportSession;

// The diagnostic report of one session, shown as a sheet; it closes itself through the view
// environment's dismiss action.
class DiagnosticReportSheet : public QWidget {
    Q_OBJECT
public:
    DiagnosticReportSheet(std::shared_ptr<DiagnosticReportSession> session, AppModel& model, QWidget* parent = nullptr);

    const std::shared_ptr<DiagnosticReportSession> session;
    AppModel& model;
};

}  // namespace morrowlake
