#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A slice or an archive that does not decode; the sentence says what is wrong.
class ActivityArchiveError : public MorrowlakeError {
public:
    using MorrowlakeError::MorrowlakeError;
    static constexpr const char* invalidInterval = "Invalid activity interval";
};

// One interval of one local day, attributed to one source of evidence and to the app, site,
// folder and project it belongs to. Change slices are points: `end` equals `start`.
struct ActivitySlice {
    enum class Source { focus, agent, changes, wifi, presence, microphone, camera, passive, power, awake, vpn };

    static constexpr const char* presenceApp = "At your Mac";
    static constexpr const char* folderActivityLabel = "Folder activity";

    Source source = Source::focus;
    int64_t start = 0;
    int64_t end = 0;
    std::string app;
    std::string bundleID;
    std::string website;
    std::string path;
    std::string project;
    std::optional<std::string> unit;  // absent for sources without a folder; "" is another value
    int64_t changes = 0;
    std::optional<std::string> detail;

    // `unit` when present, else `path`.
    const std::string& groupPath() const { return unit ? *unit : path; }
    // The first non-empty of project, website and app; "Folder activity" when all are empty.
    std::string label() const;
    // The copy with start, end and changes 0: what an archive group shares.
    ActivitySlice context() const;
    // Every text in canonical composition (NFC), invalid UTF-8 replaced.
    void normalizeTexts();

    friend bool operator==(const ActivitySlice&, const ActivitySlice&) = default;
};

// Slices with their texts as indexes into a list holding each distinct text once, in the order
// first met (a slice's app, bundle id, website, path, project, unit and detail, slice by slice):
// a heavy day's tens of thousands of change slices share a few thousand paths.
struct PackedSlices {
    static constexpr uint32_t absent = UINT32_MAX;  // no unit, no detail
    struct Slice {
        ActivitySlice::Source source = ActivitySlice::Source::focus;
        int64_t start = 0;
        int64_t end = 0;
        int64_t changes = 0;
        uint32_t app = 0, bundleID = 0, website = 0, path = 0, project = 0, unit = absent, detail = absent;
        friend bool operator==(const Slice&, const Slice&) = default;
    };
    std::vector<std::string> texts;
    std::vector<Slice> slices;
    friend bool operator==(const PackedSlices&, const PackedSlices&) = default;
};

// "focus", "agent", "changes", "wifi", "presence", "microphone", "camera", "passive", "power",
// "awake", "vpn".
std::string_view rawValue(ActivitySlice::Source source);
std::optional<ActivitySlice::Source> activitySourceFromRawValue(std::string_view raw);

// "unit" and "detail" only when present.
void to_json(nlohmann::json& json, const ActivitySlice& slice);
// Every key but "unit" and "detail" required, integers as integers, texts as texts and a
// known source; anything else throws ActivityArchiveError. Texts come back in NFC.
void from_json(const nlohmann::json& json, ActivitySlice& slice);

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::ActivitySlice> {
    std::size_t operator()(const morrowlake::ActivitySlice& slice) const noexcept;
};
