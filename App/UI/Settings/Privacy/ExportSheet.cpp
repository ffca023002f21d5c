#include "App/UI/Settings/Privacy/ExportSheet.hpp"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Settings/Privacy/ExportControls.hpp"
#include "App/UI/Settings/SettingsForm.hpp"

namespace morrowlake {

namespace {

constexpr int sheetMargin = 20;

}  // namespace

ExportSheet::ExportSheet(std::shared_ptr<ExportModel> session, ExportSourceModel& model, QWidget* parent)
    : ExportSheet(std::move(session), model, {}, parent) {}

ExportSheet::ExportSheet(std::shared_ptr<ExportModel> session, ExportSourceModel& model, ExportModel::SavePanel panel,
                         QWidget* parent)
    : QWidget(parent), session(std::move(session)), model(model) {
    setObjectName("export-sheet");
    setFixedWidth(sheetWidth);
    // A column, not a scrolling form: the sheet grows with its content (a result line) instead
    // of scrolling it, and its margin leaves the panel's border and corners in view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetMargin, sheetMargin, sheetMargin, sheetMargin);
    layout->setSpacing(sheetMargin);

    auto* section = new SettingsSection("Export activity", this);
    controls_ = new ExportControls(this->session, this->model, [this] { dismiss(); }, std::move(panel));
    section->addRow(controls_);
    layout->addWidget(section);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    close_ = new QPushButton("Close", this);
    close_->setAutoDefault(false);
    bottom->addWidget(close_);
    layout->addLayout(bottom);
    // The sheet's dialog answers Escape with the same dismissal.
    connect(close_, &QPushButton::clicked, this, &ExportSheet::dismiss);
}

void ExportSheet::dismiss() {
    if (const Dismiss* action = ViewEnvironment::find<Dismiss>(this)) (*action)();
}

}  // namespace morrowlake
