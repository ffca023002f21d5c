#include "Collectors/Files/FSEventsError.hpp"

namespace morrowlake {

FSEventsError::FSEventsError(Case errorCase) : MorrowlakeError(description(errorCase)), case_(errorCase) {}

const char* FSEventsError::description(Case errorCase) {
    switch (errorCase) {
        case Case::noRoots: return "No folders are being watched.";
        case Case::streamCreationFailed: return "The file-activity stream could not be created.";
        case Case::streamStartFailed: return "The file-activity stream could not be started.";
    }
    return "";
}

}  // namespace morrowlake
