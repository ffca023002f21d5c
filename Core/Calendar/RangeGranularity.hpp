#pragma once

namespace morrowlake {

// What one display column of a range holds.
enum class RangeGranularity { day, week, month, year };

}  // namespace morrowlake
