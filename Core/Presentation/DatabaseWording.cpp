#include "Core/Presentation/DatabaseWording.hpp"

#include "Core/Foundation/PlatformWording.hpp"

namespace morrowlake {

// The key lives in the desktop's login keyring (Secret Service), hence "keyring".
const std::string DatabaseWording::storage = PlatformWording::text(
    "Everything Morrowlake records stays on this Mac, in a database encrypted with a key kept in your login "
    "keyring. Only Morrowlake and its own helper can open it without asking you; other apps, scripts and AI agents "
    "see unreadable bytes.");

const std::string DatabaseWording::accessDoor =
    "Agents reach your history only through Morrowlake’s helper, which follows this switch. The switch is kept "
    "in the encrypted database, so no other program can turn it on.";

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
