#include "App/Features/Settings/Privacy/ExportModel.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Shell/MainWindowOpener.hpp"

namespace morrowlake {

// An open sheet keeps its dates, format and result line: only the window comes forward.
void AppModel::presentExport() {
    if (!exportSheet_) setExportSheet(std::make_shared<ExportModel>(clock_->now()));
    MainWindowOpener::openMainWindow();
}

}  // namespace morrowlake
