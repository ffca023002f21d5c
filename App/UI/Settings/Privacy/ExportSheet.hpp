#pragma once

#include <QWidget>

#include <memory>

#include "App/Features/Settings/Privacy/ExportModel.hpp"

class QPushButton;

namespace morrowlake {

class ExportControls;
class ExportSourceModel;

// The export of one session, shown as a sheet 460 wide: the controls in one section headed
// "Export activity" and "Close" (also Escape). A written file closes the sheet; a failure or a
// cancel leaves it open. It closes itself through the view environment's dismiss action.
class ExportSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 460;

    ExportSheet(std::shared_ptr<ExportModel> session, ExportSourceModel& model, QWidget* parent = nullptr);
    ExportSheet(std::shared_ptr<ExportModel> session, ExportSourceModel& model, ExportModel::SavePanel panel,
                QWidget* parent = nullptr);

    const std::shared_ptr<ExportModel> session;
    ExportSourceModel& model;

    ExportControls* controls() const { return controls_; }
    QPushButton* closeButton() const { return close_; }

private:
    void dismiss();

    ExportControls* controls_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace morrowlake
