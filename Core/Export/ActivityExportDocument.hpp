#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Export/DayRecordExport.hpp"
#include "Core/Export/TrackerExport.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Presentation/DigestExporter.hpp"
#include "Core/Trackers/ActivityTracker.hpp"

namespace morrowlake {

// What "Export Activity…" writes: the digests, the day records and, with trackers, each
// tracker's daily totals of a range as one Markdown or JSON document, with the sentence that
// tells the user what was written. Only reads.
struct ActivityExportDocument {
    struct Parts {
        DigestExporter::Payload digests;
        DayRecordExport::Payload records;
        TrackerExport::Payload trackers;

        friend bool operator==(const Parts&, const Parts&) = default;
    };

    // The digests with the keys as passed, then the day records of the ordered keys over the
    // roots (the live ones for the user; ExportError for keys that make no range, after the
    // digest load), then, only with trackers, their totals through a period store of its own.
    // Every error passes through; nothing partial is returned.
    static Parts load(const std::shared_ptr<Database>& database, std::string_view from, std::string_view to,
                      const std::vector<ActivityTracker>& trackers, Instant now, const std::function<bool()>& isCancelled = {},
                      const Calendar& calendar = Calendar::current(),
                      const RootAvailability& availableRoots = RootAvailability::live());

    // JSON: one pretty object with sorted keys (`day_records`, `digests`, `from`, `to`,
    // `trackers` only with a tracker, `version`). Markdown for every other format: the tracker
    // section when there is one, the digests, the day records. Throws the writer's and
    // parser's errors.
    static std::string render(const Parts& parts, DigestExporter::Format format,
                              const Locale& locale = Locale::current());

    // "Exported 2 trackers, 5 day records and 1 older summary record to <filename>."; plain
    // digits.
    static std::string summary(const Parts& parts, std::string_view filename);
};

}  // namespace morrowlake
