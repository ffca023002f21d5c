#include "Core/Calendar/HistoryPaging.hpp"

namespace morrowlake {

std::string HistoryPaging::label() const {
    switch (unit) {
        case Unit::days: return count == 1 ? "day" : std::to_string(count) + " days";
        case Unit::week: return "week";
        case Unit::month: return "month";
        case Unit::year: return "year";
    }
    return {};
}

}  // namespace morrowlake
