#pragma once

#include <QUrl>

#include <filesystem>
#include <functional>
#include <vector>

#include "App/Features/Settings/About/AboutPaneRules.hpp"
#include "App/UI/Settings/SettingsForm.hpp"

class QLabel;
class QToolButton;

namespace morrowlake {


// One acknowledged component: its name and what it is used for under which terms, opening to
// its full terms and its web address. It starts closed; its terms are read each time it opens.
class AcknowledgementRow : public QWidget {
    Q_OBJECT
public:
    AcknowledgementRow(Acknowledgement item, std::filesystem::path resources, QWidget* parent = nullptr);

    const Acknowledgement item;

    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);
    std::string licenceText() const;

    QToolButton* disclosure() const { return disclosure_; }
    // The open content; null while the row is closed.
    QWidget* content() const { return content_; }
    QLabel* licenceLabel() const { return licence_; }
    QLabel* websiteLink() const { return website_; }

private:
    std::filesystem::path resources_;
    bool isExpanded_ = false;
    QToolButton* disclosure_;
    QWidget* content_ = nullptr;
    QLabel* licence_ = nullptr;
    QLabel* website_ = nullptr;
};

// The About pane: version, notice and links of this build, where the history lives, and the
// open-source components with their terms. It reads only and keeps no state but the rows' open
// flags. A value the build leaves empty leaves its row out.
class AboutSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    // What the pane reads outside the build; tests put their own.
    struct Options {
        AboutPaneRules::BuildValues build = AboutPaneRules::BuildValues::current();
        std::filesystem::path resources = AboutPaneRules::resourcesFolder();
    };

    explicit AboutSettingsPane(QWidget* parent = nullptr);
    explicit AboutSettingsPane(Options options, QWidget* parent = nullptr);

    // A row of the "Morrowlake" section by its name ("Version", "Copyright", "Website", "Support",
    // "Legal"); null when the pane left it out.
    QWidget* row(const QString& name) const;
    const std::vector<AcknowledgementRow*>& acknowledgements() const { return acknowledgements_; }

private:
    std::vector<AcknowledgementRow*> acknowledgements_;
};

}  // namespace morrowlake
