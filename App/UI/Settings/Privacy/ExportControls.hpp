#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "App/Features/Settings/Privacy/ExportModel.hpp"

class QButtonGroup;
class QDateEdit;
class QProgressBar;
class QPushButton;

namespace morrowlake {

class ExportSourceModel;
class SettingsFootnote;

// The rows that edit one export and run it: the two dates (no day after today), the format,
// "Export…" with its progress, the result line and the fixed explanation. The run is not the
// view's: it goes on when the view goes, and `onExported` is called only while the view lives.
class ExportControls : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* explanation =
        "Each tracker's time per day, then daily places, presence and statistics, including recent days that have "
        "not been saved by maintenance yet, plus any summaries an earlier version of Morrowlake saved. Raw events "
        "are never exported.";

    // `panel` empty: the modal save dialog over this view's window.
    ExportControls(std::shared_ptr<ExportModel> session, ExportSourceModel& model, std::function<void()> onExported,
                   ExportModel::SavePanel panel = {}, QWidget* parent = nullptr);

    const std::shared_ptr<ExportModel> session;
    ExportSourceModel& model;

    QDateEdit* fromPicker() const { return from_; }
    QDateEdit* toPicker() const { return to_; }
    QButtonGroup* formats() const { return formats_; }
    QPushButton* exportButton() const { return button_; }
    SettingsFootnote* resultLine() const { return result_; }
    // Starts the run the button starts.
    void startExport();

    // The save dialog: "Export" as its button, "Where should the export go?", the name offered.
    static ExportModel::SavePanel saveDialog(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void limitToToday();

    std::function<void()> onExported_;
    ExportModel::SavePanel panel_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QPushButton* button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    SettingsFootnote* result_ = nullptr;
};

}  // namespace morrowlake
