#include "App/Features/Settings/ExportSession.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Shell/MainWindowOpener.hpp"

namespace morrowlake {

// An open sheet keeps its dates, format and result line: only the window comes forward.
void AppModel::presentExport() {
    if (!exportSheet_) setExportSheet(std::make_shared<ExportSession>(clock_->now()));
    MainWindowOpener::openMainWindow();
}

}  // namespace morrowlake
