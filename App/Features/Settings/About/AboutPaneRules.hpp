#pragma once

#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>

#include "Core/Presentation/Acknowledgements.hpp"

namespace morrowlake {

// What the About pane reads: the build's notice and addresses, the support address, and each
// acknowledged component's terms among the application's resources. Nothing here fails: a
// missing or unusable value leaves its row out or falls back.
struct AboutPaneRules {
    AboutPaneRules() = delete;

    static constexpr const char* acknowledgementsFootnote =
        "Morrowlake includes this open-source software, used under the licences shown.";

    // The build's values (CMake cache variables); each empty unless the build sets it.
    struct BuildValues {
        std::string copyright;
        std::string website;
        std::string terms;
        std::string privacy;

        static BuildValues current();
    };

    // A web address that opens: http or https with a host. None otherwise.
    static std::optional<QUrl> webAddress(const std::string& text);
    // "mailto:" and the address, when that forms one.
    static std::optional<QUrl> mailAddress(const std::string& email);
    // The address's host, or the whole address when it has none, percent-encoded.
    static QString linkText(const QUrl& address);

    // Where the terms resources lie: beside the executable, else the installed share folder.
    static std::filesystem::path resourcesFolder();
    // The component's full terms from `folder`, read whole as UTF-8; when there is no such file or
    // it cannot be read or decoded: its copyright, ". ", its terms' name and ".".
    static std::string licenceText(const Acknowledgement& item, const std::filesystem::path& folder);
    // "<use> <terms>."
    static std::string summary(const Acknowledgement& item) { return item.use + " " + item.terms + "."; }
};

}  // namespace morrowlake
