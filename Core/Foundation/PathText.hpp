#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Rules for path texts as the user typed or the settings hold them.
struct PathText {
    // True when the text needs no cleaning: it is empty, or it does not start with "~",
    // holds no "//" and does not end with "/" (a lone "/" is clean).
    static bool isClean(std::string_view text);
    // Removes trailing "/" while the text is longer than one character ("/" stays "/").
    static std::string trimmingTrailingSlashes(std::string_view text);
    // The names between "/", empty ones dropped: "/a//b/" gives "a", "b".
    static std::vector<std::string> components(std::string_view path);
    // A leading "~" or "~/" becomes the home folder, "~name/" that user's home folder (left
    // unchanged when there is no such user); anything else is returned unchanged.
    static std::string expandingTilde(std::string_view text);
    static std::string expandingTilde(std::string_view text, std::string_view home);
};

// The current user's home folder: $HOME when set and not empty, else the password database.
std::string currentHomeDirectory();
// The current user's home folder from the password database (empty when there is none).
std::string passwordDatabaseHome();

}  // namespace morrowlake
