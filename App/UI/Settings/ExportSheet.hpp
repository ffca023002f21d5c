#pragma once

#include <QWidget>

#include <memory>

namespace morrowlake {

class AppModel;
class ExportSession;

// The export of one session, shown as a sheet; it closes itself through the view environment's
// dismiss action.
class ExportSheet : public QWidget {
    Q_OBJECT
public:
    ExportSheet(std::shared_ptr<ExportSession> session, AppModel& model, QWidget* parent = nullptr);

    const std::shared_ptr<ExportSession> session;
    AppModel& model;
};

}  // namespace morrowlake
