#include "Core/Presentation/DatabaseWording.hpp"


namespace morrowlake {

// What protects the history here: encryption at rest, and a key that the login keyring (Secret
// Service) hands to any program of the user while it is unlocked; no per-program list guards it.
const std::string DatabaseWording::storage =
    "Everything Morrowlake records stays on this computer, in a database file encrypted at rest. Its key is kept "
    "in your login keyring, or, for a data folder other than the default, in the owner-only database.key file "
    "beside it. While the keyring is unlocked, any program running as you can ask for the key; AI agents reach "
    "your history only through Morrowlake\u2019s helper and the scopes you allow.";

const std::string DatabaseWording::accessDoor =
    "Agents reach your history only through Morrowlake’s helper, which follows this switch. The switch is kept "
    "in the encrypted database, beside your history.";

const std::string DatabaseWording::consentNotSaved =
    "Your Access choice could not be saved where Morrowlake’s helper reads it, so agents that connect through "
    "the helper may still be served under your previous choice. Try again.";

std::string DatabaseWording::setAsideNotice(std::string_view fileName, bool damaged) {
    std::string notice =
        damaged ? "Morrowlake could not read its earlier history: the database file is damaged (its key is still in "
                  "your login keyring). The old database is kept as "
                : "Morrowlake could not unlock its earlier history: the key that encrypted it is no longer in your "
                  "login keyring. The old database is kept as ";
    notice.append(fileName);
    notice += " and recording continues in a new one.";
    return notice;
}

}  // namespace morrowlake
