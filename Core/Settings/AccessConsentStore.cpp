#include "Core/Settings/AccessConsentStore.hpp"

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabasePool.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/JSONFields.hpp"
#include "Core/Settings/SettingsDecodingError.hpp"

namespace morrowlake {

AccessConsentStore::AccessConsentStore(std::shared_ptr<DatabasePool> writer) : writer_(std::move(writer)) {}

std::optional<ExternalAccessSettings> AccessConsentStore::load(Connection& connection) {
    if (!connection.tableExists("access_consent")) return std::nullopt;
    std::optional<Row> row = connection.row("SELECT settings_json FROM access_consent WHERE id = 1");
    if (!row) return std::nullopt;
    return ExternalAccessSettings::fromJSON(JSONFields::parse(row->get<std::string>(0)));
}

ExternalAccessSettings AccessConsentStore::resolve(const ExternalAccessSettings& fromSettingsFile, Instant now) {
    return writer_->write([&](Connection& connection) {
        std::optional<ExternalAccessSettings> stored;
        try {
            stored = load(connection);
        } catch (const SettingsDecodingError& error) {
            Log::settings().error("The stored access consent does not decode (%{public}s); access is turned off",
                                  {error.what()});
            stored = ExternalAccessSettings::allOff();
            store(connection, *stored, now);
        }
        if (stored) return *stored;
        store(connection, fromSettingsFile, now);
        return fromSettingsFile;
    });
}

void AccessConsentStore::save(const ExternalAccessSettings& settings, Instant now) {
    writer_->write([&](Connection& connection) { store(connection, settings, now); });
}

void AccessConsentStore::store(Connection& connection, const ExternalAccessSettings& settings, Instant now) {
    connection.execute("INSERT OR REPLACE INTO access_consent (id, settings_json, updated_at) VALUES (1, ?, ?)",
                       {JSONFields::dump(settings.json()), unixSeconds(now)});
}

}  // namespace morrowlake
