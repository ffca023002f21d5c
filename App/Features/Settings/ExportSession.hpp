#pragma once

#include <string>

namespace morrowlake {

// The export sheet's state: a new identifier per opening, so each opening shows a new sheet.
class ExportSession {
public:
    ExportSession();

    std::string id;
};

}  // namespace morrowlake
