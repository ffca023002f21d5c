#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Core/Database/Database.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Places/DayPlaces.hpp"

namespace morrowlake {

// A places record the store will not write.
class DayPlacesError : public MorrowlakeError {
public:
    enum class Kind { tooLarge };

    // The fitted text still takes more than DayPlaces::maxEncodedBytes.
    static DayPlacesError tooLarge(std::string_view dayKey, size_t bytes);

    Kind kind() const { return kind_; }

private:
    DayPlacesError(Kind kind, const std::string& sentence) : MorrowlakeError(sentence), kind_(kind) {}

    Kind kind_;
};

// The one owner of table `day_places`: one places record per local day as JSON text. Holds
// only the database and the clock and keeps no cache. Every call blocks and throws the
// database's errors unchanged; a stored text that does not decode reads as no record.
class DayPlacesStore {
public:
    static constexpr const char* storeSQL =
        "INSERT INTO day_places (date, schema, places_json, updated_at)\n"
        "VALUES (?, ?, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET\n"
        "  schema = excluded.schema,\n"
        "  places_json = excluded.places_json,\n"
        "  updated_at = excluded.updated_at";
    static constexpr const char* placesSQL = "SELECT places_json FROM day_places WHERE date = ?";
    static constexpr const char* placesRangeSQL =
        "SELECT date, places_json FROM day_places\n"
        "WHERE date >= ? AND date <= ?\n"
        "ORDER BY date ASC";
    // Only rows whose text is a JSON object, the others reading as no record.
    static constexpr const char* stampsRangeSQL =
        "SELECT date, json_type(places_json, '$.schema'), json_extract(places_json, '$.schema'),\n"
        "  json_extract(places_json, '$.fp') FROM day_places\n"
        "WHERE date >= ? AND date <= ?\n"
        "  AND CASE WHEN json_valid(places_json) THEN json_type(places_json) END = 'object'\n"
        "ORDER BY date ASC";
    static constexpr const char* storedDayKeysSQL = "SELECT date FROM day_places WHERE places_json IS NOT NULL";
    static constexpr const char* countSQL = "SELECT COUNT(*) FROM day_places";
    static constexpr const char* deleteSQL = "DELETE FROM day_places WHERE date = ?";

    DayPlacesStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock);

    // Upserts the fitted text with the record's schema and now; a text that still exceeds
    // DayPlaces::maxEncodedBytes throws DayPlacesError and nothing is written.
    void store(const DayPlaces& places, std::string_view dayKey);
    std::optional<DayPlaces> places(std::string_view dayKey);
    // Both days included; days without a readable record are left out.
    std::map<std::string, DayPlaces> places(std::string_view fromDayKey, std::string_view toDayKey);
    // What a pass that decides whether to write a day again reads of its record: the schema
    // and fingerprint, without decoding the places (SQLite reads them out of the text).
    struct Stamp {
        int64_t schema = 1;
        std::optional<DayFingerprint> fingerprint;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    // Both days included; days whose text is no JSON object, or whose schema or fingerprint
    // does not decode, are left out.
    std::map<std::string, Stamp> stamps(std::string_view fromDayKey, std::string_view toDayKey);
    // Days whose row holds text, readable or not.
    std::set<std::string> storedDayKeys();
    // Every row, those without text included.
    int64_t count();
    // Whether a row went.
    bool deletePlaces(std::string_view dayKey);

private:
    std::shared_ptr<Database> database_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace morrowlake
