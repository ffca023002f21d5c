#include "App/Features/Settings/About/AboutPaneRules.hpp"

#include <QStringDecoder>

#include <fstream>
#include <iterator>
#include <system_error>

#ifndef MORROWLAKE_COPYRIGHT
#define MORROWLAKE_COPYRIGHT ""
#endif
#ifndef MORROWLAKE_WEBSITE
#define MORROWLAKE_WEBSITE ""
#endif
#ifndef MORROWLAKE_TERMS_URL
#define MORROWLAKE_TERMS_URL ""
#endif
#ifndef MORROWLAKE_PRIVACY_URL
#define MORROWLAKE_PRIVACY_URL ""
#endif
#ifndef MORROWLAKE_INSTALL_DATADIR
#define MORROWLAKE_INSTALL_DATADIR "/usr/local/share/morrowlake"
#endif

namespace morrowlake {

namespace fs = std::filesystem;

AboutPaneRules::BuildValues AboutPaneRules::BuildValues::current() {
    return {MORROWLAKE_COPYRIGHT, MORROWLAKE_WEBSITE, MORROWLAKE_TERMS_URL, MORROWLAKE_PRIVACY_URL};
}

std::optional<QUrl> AboutPaneRules::webAddress(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const QUrl address(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != "https" && scheme != "http") || address.host().isEmpty()) return std::nullopt;
    return address;
}

std::optional<QUrl> AboutPaneRules::mailAddress(const std::string& email) {
    if (email.empty()) return std::nullopt;
    const QUrl address("mailto:" + QString::fromStdString(email), QUrl::StrictMode);
    if (!address.isValid() || address.path().isEmpty()) return std::nullopt;
    return address;
}

QString AboutPaneRules::linkText(const QUrl& address) {
    const QString host = address.host(QUrl::FullyEncoded);
    return host.isEmpty() ? address.toString(QUrl::FullyEncoded) : host;
}

fs::path AboutPaneRules::resourcesFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path folder = executable.parent_path();
        for (const fs::path& candidate : {folder, folder.parent_path() / "share" / "morrowlake"}) {
            if (fs::is_regular_file(candidate / Acknowledgements::all().front().resourceName(), error)) return candidate;
        }
    }
    return MORROWLAKE_INSTALL_DATADIR;
}

std::string AboutPaneRules::licenceText(const Acknowledgement& item, const fs::path& folder) {
    const std::string fallback = item.copyright + ". " + item.terms + ".";
    std::ifstream file(folder / item.resourceName(), std::ios::binary);
    if (!file) return fallback;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return fallback;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works as the text is converted.
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (decoder.hasError() || (decoded.isEmpty() && !text.empty())) return fallback;
    return text;
}

}  // namespace morrowlake
