#pragma once

#include <memory>
#include <optional>

#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

class Connection;
class DatabasePool;

// The external-access consent kept in row 1 of table `access_consent`, so the command-line
// tool obeys what the user chose in the application.
class AccessConsentStore {
public:
    // Reads nothing at creation.
    explicit AccessConsentStore(std::shared_ptr<DatabasePool> writer);

    // For use inside one database read: nothing when the table or row 1 is missing, else the
    // stored consent. Throws DatabaseError, or SettingsDecodingError for a row that does not decode.
    static std::optional<ExternalAccessSettings> load(Connection& connection);

    // In one write: the stored consent when there is one, unchanged; otherwise `fromSettingsFile`
    // is stored with `now` and answered. A stored row that does not decode is replaced by
    // ExternalAccessSettings::allOff(), which is answered: a broken record never grants access.
    // Database failures are thrown.
    ExternalAccessSettings resolve(const ExternalAccessSettings& fromSettingsFile, Instant now);

    // Insert or replace row 1 with the consent as JSON and `now` as updated_at, in one write.
    void save(const ExternalAccessSettings& settings, Instant now);

private:
    static void store(Connection& connection, const ExternalAccessSettings& settings, Instant now);

    std::shared_ptr<DatabasePool> writer_;
};

}  // namespace morrowlake
