#include "Core/Places/DayPlacesStore.hpp"

#include <exception>
#include <utility>

#include "Core/Database/Connection.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Events/DayFingerprint.hpp"

#include <nlohmann/json.hpp>

namespace morrowlake {

namespace {

std::optional<DayPlaces> decoded(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        return DayPlaces::fromJSON(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

DayPlacesError DayPlacesError::tooLarge(std::string_view dayKey, size_t bytes) {
    return DayPlacesError(Kind::tooLarge, "The places of " + std::string(dayKey) + " take " + std::to_string(bytes) +
                                              " bytes, more than a stored day may hold.");
}

DayPlacesStore::DayPlacesStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock)
    : database_(std::move(database)), clock_(std::move(clock)) {}

void DayPlacesStore::store(const DayPlaces& places, std::string_view dayKey) {
    const std::string text = places.jsonString();
    // Readers size their buffers and pages by this bound.
    if (text.size() > DayPlaces::maxEncodedBytes) throw DayPlacesError::tooLarge(dayKey, text.size());
    const int64_t now = unixSeconds(clock_->now());
    database_->write([&](Connection& db) { db.execute(storeSQL, {dayKey, places.schema, text, now}); });
}

std::optional<DayPlaces> DayPlacesStore::places(std::string_view dayKey) {
    return decoded(database_->read([&](Connection& db) { return db.value<std::string>(placesSQL, {dayKey}); }));
}

std::map<std::string, DayPlaces> DayPlacesStore::places(std::string_view fromDayKey, std::string_view toDayKey) {
    return database_->read([&](Connection& db) {
        std::map<std::string, DayPlaces> result;
        db.forEach(placesRangeSQL, {fromDayKey, toDayKey}, [&](const Row& row) {
            if (std::optional<DayPlaces> record = decoded(row.optional<std::string>(1))) {
                result.insert_or_assign(row.get<std::string>(0), std::move(*record));
            }
        });
        return result;
    });
}

std::map<std::string, DayPlacesStore::Stamp> DayPlacesStore::stamps(std::string_view fromDayKey,
                                                                   std::string_view toDayKey) {
    return database_->read([&](Connection& db) {
        std::map<std::string, Stamp> result;
        db.forEach(stampsRangeSQL, {fromDayKey, toDayKey}, [&](const Row& row) {
            Stamp stamp;
            if (std::optional<std::string> type = row.optional<std::string>(1)) {
                if (*type != "integer") return;
                stamp.schema = row.get<int64_t>(2);
            }
            if (std::optional<std::string> print = row.optional<std::string>(3)) {
                try {
                    stamp.fingerprint = nlohmann::json::parse(*print).get<DayFingerprint>();
                } catch (const std::exception&) {
                    return;
                }
            }
            result.insert_or_assign(row.get<std::string>(0), std::move(stamp));
        });
        return result;
    });
}

std::set<std::string> DayPlacesStore::storedDayKeys() {
    return database_->read([&](Connection& db) {
        std::set<std::string> keys;
        db.forEach(storedDayKeysSQL, {}, [&](const Row& row) { keys.insert(row.get<std::string>(0)); });
        return keys;
    });
}

int64_t DayPlacesStore::count() {
    return database_->read([&](Connection& db) { return db.value<int64_t>(countSQL).value_or(0); });
}

bool DayPlacesStore::deletePlaces(std::string_view dayKey) {
    return database_->write([&](Connection& db) {
        db.execute(deleteSQL, {dayKey});
        return db.changes() > 0;
    });
}

}  // namespace morrowlake
