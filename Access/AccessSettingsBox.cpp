#include "Access/AccessSettingsBox.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "Core/Database/Database.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/AccessConsentStore.hpp"

namespace morrowlake {

AccessSettingsBox::AccessSettingsBox(ExternalAccessSettings access, bool interpretationEnabled)
    : consent_(access, interpretationEnabled) {}

AccessSettingsBox::AccessSettingsBox(std::shared_ptr<Database> reloadingFrom)
    : consent_(storedConsent(*reloadingFrom), false), source_(std::move(reloadingFrom)) {}

ExternalAccessSettings AccessSettingsBox::access() const {
    std::lock_guard lock(mutex_);
    return consent_.access;
}

AccessConsent AccessSettingsBox::consent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

bool AccessSettingsBox::interpretationEnabled() const {
    std::lock_guard lock(mutex_);
    return consent_.interpretationEnabled;
}

void AccessSettingsBox::update(ExternalAccessSettings access, bool interpretationEnabled) {
    std::lock_guard lock(mutex_);
    consent_ = AccessConsent(access, interpretationEnabled);
}

bool AccessSettingsBox::reloadIfChanged() {
    // source_ never changes after construction, so it needs no lock.
    if (!source_) return false;
    const ExternalAccessSettings stored = storedConsent(*source_);
    std::lock_guard lock(mutex_);
    // Against what is held now: another reload or an update may have landed during the read.
    if (stored == consent_.access) return false;
    consent_.access = stored;
    consent_.interpretationEnabled = false;
    return true;
}

ExternalAccessSettings AccessSettingsBox::storedConsent(Database& source) {
    try {
        std::optional<ExternalAccessSettings> stored =
            source.read([](Connection& connection) { return AccessConsentStore::load(connection); });
        if (stored) return *stored;
    } catch (...) {
        // Every query retries; debug keeps a broken record from flooding the log.
        Log::settings().failure("The stored access consent could not be read; access stays off: %{private}s",
                                std::current_exception(), LogLevel::debug);
    }
    return ExternalAccessSettings::allOff();
}

}  // namespace morrowlake
