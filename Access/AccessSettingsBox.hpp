#pragma once

#include <memory>
#include <mutex>

#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

class Database;

// The consent the access queries obey, with the interpretation switch that no query reads.
struct AccessConsent {
    ExternalAccessSettings access;
    bool interpretationEnabled = false;

    AccessConsent() = default;
    AccessConsent(ExternalAccessSettings access, bool interpretationEnabled)
        : access(access), interpretationEnabled(interpretationEnabled) {}

    friend bool operator==(const AccessConsent&, const AccessConsent&) = default;
};

// The one holder of the consent, shared by whoever sets it and the queries that read it.
// The application's box is set from its settings and updated by it; the command-line tool's
// box reads the consent the application stored (table access_consent) and re-reads it before
// every query. Safe from any thread: the lock is held only to copy values, never across a
// database read.
class AccessSettingsBox {
public:
    // Holds the given consent; no source, so reloadIfChanged() does nothing.
    AccessSettingsBox(ExternalAccessSettings access, bool interpretationEnabled);
    // Reads the stored consent at once (through a query-only reader) and keeps the database as
    // its source. A missing table or row, a failed read or a record that does not decode reads
    // as ExternalAccessSettings::allOff(): a failure can only withhold data.
    explicit AccessSettingsBox(std::shared_ptr<Database> reloadingFrom);

    AccessSettingsBox(const AccessSettingsBox&) = delete;
    AccessSettingsBox& operator=(const AccessSettingsBox&) = delete;

    ExternalAccessSettings access() const;
    AccessConsent consent() const;
    bool interpretationEnabled() const;

    // Replaces the held consent; the source stays.
    void update(ExternalAccessSettings access, bool interpretationEnabled);

    // With a source: re-reads the stored consent and, when it differs from the one held now in
    // any field (the port included), takes it over with interpretation off and answers true.
    // Without a source, or when nothing changed: false.
    bool reloadIfChanged();

private:
    static ExternalAccessSettings storedConsent(Database& source);

    mutable std::mutex mutex_;
    AccessConsent consent_;
    const std::shared_ptr<Database> source_;
};

}  // namespace morrowlake
