// The About pane offscreen, with the build's values given per case and the terms read from the
// application's own resources folder (the build copies them beside the executable).

#include "App/UI/Settings/About/AboutSettingsPane.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "App/Diagnostics/SupportContact.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Presentation/DatabaseWording.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

// Where the build puts the application and its resources.
fs::path applicationResources() { return fs::path(MORROWLAKE_APP_PATH).parent_path(); }

const Acknowledgement& entry(const std::string& id) {
    for (const Acknowledgement& item : Acknowledgements::all())
        if (item.id == id) return item;
    throw std::out_of_range(id);
}

class AboutSettingsPaneTest : private testing::WidgetApplicationFirst, public ::testing::Test {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
    }
    void makePane(AboutPaneRules::BuildValues build = {}, std::optional<fs::path> resources = std::nullopt) {
        AboutSettingsPane::Options options;
        options.build = std::move(build);
        options.resources = resources.value_or(applicationResources());
        pane = std::make_unique<AboutSettingsPane>(std::move(options));
        pane->resize(560, 900);
        pane->show();
        testing::processWidgetEvents();
    }

    testing::TemporaryDirectory folder;
    std::unique_ptr<AboutSettingsPane> pane;
};

TEST_F(AboutSettingsPaneTest, AnEmptyBuildShowsTheVersionAndSupportOnly) {
    makePane();
    QWidget* version = pane->row("Version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->objectName(), "about-version");
    EXPECT_NE(version->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively), nullptr);
    bool shown = false;
    for (QLabel* label : version->findChildren<QLabel*>()) shown |= label->text().toStdString() == AppVersion::display();
    EXPECT_TRUE(shown) << "the version reads " << AppVersion::display();
    EXPECT_EQ(pane->row("Copyright"), nullptr);
    EXPECT_EQ(pane->row("Website"), nullptr);
    EXPECT_EQ(pane->row("Legal"), nullptr);
    QWidget* support = pane->row("Support");
    ASSERT_NE(support, nullptr);
    const QString address = QString::fromStdString(SupportContact::email());
    bool linked = false;
    for (QLabel* label : support->findChildren<QLabel*>()) {
        if (label->accessibleName() == "Write to " + address) {
            linked = label->text().contains("href=\"mailto:" + address + "\"") && label->openExternalLinks();
        }
    }
    EXPECT_TRUE(linked);

    const auto footnotes = pane->sections()[1]->findChildren<SettingsFootnote*>();
    ASSERT_EQ(footnotes.size(), 1);
    EXPECT_EQ(footnotes[0]->text().toStdString(), DatabaseWording::storage);
    EXPECT_NE(DatabaseWording::storage.find("stays on this computer"), std::string::npos);
}

TEST_F(AboutSettingsPaneTest, TheBuildsValuesAddTheirRows) {
    struct Case {
        const char* name;
        AboutPaneRules::BuildValues build;
        bool copyright, website, legal;
    };
    const Case cases[] = {
        {"notice only", {"Copyright © 2026 Morrowlake", "", "", ""}, true, false, false},
        {"terms only", {"", "", "https://morrowlake.app/terms", ""}, false, false, false},
        {"both legal addresses", {"", "", "https://morrowlake.app/terms", "https://morrowlake.app/privacy"}, false, false, true},
        {"a legal address that is none", {"", "", "https://morrowlake.app/terms", "not an address"}, false, false, false},
        {"website", {"", "https://morrowlake.app", "", ""}, false, true, false},
        {"a website without a host", {"", "https://", "", ""}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePane(c.build);
        EXPECT_EQ(pane->row("Copyright") != nullptr, c.copyright);
        EXPECT_EQ(pane->row("Website") != nullptr, c.website);
        EXPECT_EQ(pane->row("Legal") != nullptr, c.legal);
        if (QWidget* website = pane->row("Website")) {
            EXPECT_NE(website->findChild<QLabel*>(), nullptr);
            bool labelled = false;
            for (QLabel* label : website->findChildren<QLabel*>()) labelled |= label->accessibleName() == "Open morrowlake.app";
            EXPECT_TRUE(labelled);
        }
        if (QWidget* legal = pane->row("Legal")) {
            EXPECT_EQ(legal->objectName(), "about-legal");
            QStringList names;
            for (QLabel* label : legal->findChildren<QLabel*>()) names << label->accessibleName();
            EXPECT_TRUE(names.contains("Open the Terms at morrowlake.app"));
            EXPECT_TRUE(names.contains("Open the Privacy policy at morrowlake.app"));
        }
    }
}

// The link's drawn letters: the most saturated pixel of its rendering.
QColor mostSaturatedPixel(QLabel& label) {
    const QImage image = testing::renderWidget(label).convertToFormat(QImage::Format_ARGB32);
    QColor found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            if (pixel.alpha() == 255 && (!found.isValid() || pixel.hsvSaturation() > found.hsvSaturation())) found = pixel;
        }
    return found;
}

TEST_F(AboutSettingsPaneTest, LinksAreDrawnInTheThemesAccentInLightAndDark) {
    const QColor accent(0xC0, 0x39, 0x2B);
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        SCOPED_TRACE(choice == Appearance::Choice::light ? "light" : "dark");
        Appearance::set(choice);
        makePane({"", "https://morrowlake.app", "", ""});
        theme(pane.get(), Theme{ThemeColor{accent, QColorSpace::SRgb}});
        testing::processWidgetEvents();
        QLabel* link = nullptr;
        for (QLabel* label : pane->row("Website")->findChildren<QLabel*>())
            if (label->accessibleName() == "Open morrowlake.app") link = label;
        ASSERT_NE(link, nullptr);
        const QColor drawn = mostSaturatedPixel(*link);
        ASSERT_TRUE(drawn.isValid());
        EXPECT_NEAR(drawn.hue(), accent.hue(), 6) << drawn.name().toStdString();
        EXPECT_GT(drawn.hsvSaturation(), 120) << drawn.name().toStdString();
    }
    Appearance::set(Appearance::Choice::light);
}

TEST_F(AboutSettingsPaneTest, EveryEntrysTermsShipWithTheApplication) {
    makePane();
    ASSERT_EQ(pane->acknowledgements().size(), Acknowledgements::all().size());
    for (AcknowledgementRow* row : pane->acknowledgements()) {
        SCOPED_TRACE(row->item.id);
        const fs::path resource = applicationResources() / row->item.resourceName();
        ASSERT_TRUE(fs::is_regular_file(resource)) << resource;
        EXPECT_EQ(row->licenceText(), testing::readFile(resource));
        EXPECT_EQ(row->objectName().toStdString(), "acknowledgement-" + row->item.id);
        EXPECT_EQ(row->accessibleName().toStdString(), row->item.name + ", " + row->item.terms);
    }
}

TEST_F(AboutSettingsPaneTest, AMissingOrUnreadableResourceFallsBackToTheShortForm) {
    fs::path empty = folder / "no-resources";
    fs::create_directories(empty);
    makePane({}, empty);
    AcknowledgementRow* sqlite = nullptr;
    for (AcknowledgementRow* row : pane->acknowledgements())
        if (row->item.id == "SQLite") sqlite = row;
    ASSERT_NE(sqlite, nullptr);
    EXPECT_EQ(sqlite->licenceText(), "No copyright claimed. Public domain.");
    sqlite->disclosure()->click();
    ASSERT_NE(sqlite->licenceLabel(), nullptr);
    EXPECT_EQ(sqlite->licenceLabel()->text(), "No copyright claimed. Public domain.");

    std::ofstream(empty / entry("SQLite").resourceName(), std::ios::binary) << "caf\xC3 terms";
    EXPECT_EQ(AboutPaneRules::licenceText(entry("SQLite"), empty), "No copyright claimed. Public domain.")
        << "not UTF-8";
    std::ofstream(empty / entry("SQLite").resourceName(), std::ios::binary) << "caf\xC3\xA9 terms";
    EXPECT_EQ(AboutPaneRules::licenceText(entry("SQLite"), empty), "caf\xC3\xA9 terms") << "read again each time";
}

TEST_F(AboutSettingsPaneTest, OpeningOneRowLeavesTheOthersClosed) {
    makePane();
    const auto& rows = pane->acknowledgements();
    ASSERT_GE(rows.size(), 3u);
    for (AcknowledgementRow* row : rows) EXPECT_FALSE(row->isExpanded());
    rows[1]->disclosure()->click();
    testing::processWidgetEvents();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index]->isExpanded(), index == 1) << index;
        EXPECT_EQ(rows[index]->content() != nullptr, index == 1) << index;
    }
    ASSERT_NE(rows[1]->websiteLink(), nullptr);
    EXPECT_TRUE(rows[1]->websiteLink()->text().contains(">sqlite.org<"));
    rows[1]->disclosure()->click();
    EXPECT_FALSE(rows[1]->isExpanded());
    EXPECT_EQ(rows[1]->content(), nullptr);
}

TEST_F(AboutSettingsPaneTest, LinkTexts) {
    EXPECT_EQ(AboutPaneRules::linkText(QUrl("https://sqlite.org/copyright.html")), "sqlite.org");
    EXPECT_EQ(AboutPaneRules::linkText(QUrl("https://bücher.example/x")), "xn--bcher-kva.example");
    EXPECT_EQ(AboutPaneRules::linkText(QUrl("urn:isbn:0451450523")), "urn:isbn:0451450523") << "no host";
    EXPECT_FALSE(AboutPaneRules::mailAddress(""));
    EXPECT_EQ(AboutPaneRules::mailAddress("help@morrowlake.app")->toString(), "mailto:help@morrowlake.app");
    EXPECT_FALSE(AboutPaneRules::webAddress("ftp://example.org"));
}

TEST_F(AboutSettingsPaneTest, ThePaneMatchesItsGoldenImagesInLightAndDark) {
    makePane({"Copyright © 2026 Morrowlake", "https://morrowlake.app", "https://morrowlake.app/terms",
              "https://morrowlake.app/privacy"});
    pane->acknowledgements()[1]->setExpanded(true);
    pane->resize(560, 1300);
    testing::processWidgetEvents();
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        Appearance::set(choice);
        testing::processWidgetEvents();
        testing::expectMatchesGoldenImage(testing::renderWidget(*pane), __FILE__, "AboutSettingsPane-" + std::string(name));
    }
    Appearance::set(Appearance::Choice::light);
}

}  // namespace
}  // namespace morrowlake
