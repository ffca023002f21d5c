#include "Core/DayRecordExport.hpp"

namespace morrowlake {

DayRecordExport::ExportError DayRecordExport::ExportError::invalidRange() {
    return ExportError(Kind::invalidRange, "Choose a valid date range to export.");
}

}  // namespace morrowlake
