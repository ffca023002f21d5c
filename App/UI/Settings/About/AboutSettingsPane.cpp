#include "App/UI/Settings/About/AboutSettingsPane.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Diagnostics/SupportContact.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Presentation/DatabaseWording.hpp"

namespace morrowlake {

namespace {

// A link the desktop opens; its text is plain, whatever it holds. Qt colours a link from the
// application's palette as the text is parsed, so the accent is written into the link itself,
// and again whenever the palette (the theme's accent, light or dark) changes.
class AccentLink : public QLabel {
public:
    AccentLink(const QString& text, const QUrl& address, QWidget* parent)
        : QLabel(parent), text_(text), address_(address) {
        setTextFormat(Qt::RichText);
        setOpenExternalLinks(true);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        tint();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) tint();
    }

private:
    void tint() {
        const QString colour = palette().color(QPalette::Highlight).name(QColor::HexRgb);
        const QString html = "<a href=\"" + address_.toString(QUrl::FullyEncoded).toHtmlEscaped() + "\" style=\"color:" +
                             colour + "\">" + text_.toHtmlEscaped() + "</a>";
        if (html != QLabel::text()) setText(html);
    }

    QString text_;
    QUrl address_;
};

QLabel* link(const QString& text, const QUrl& address, const QString& accessibilityLabel, QWidget* parent = nullptr) {
    auto* made = new AccentLink(text, address, parent);
    Accessibility{{}, accessibilityLabel, {}, {}}.applyTo(made);
    return made;
}

// Where every row of the "Morrowlake" section is found again.
QWidget* named(QWidget* row, const QString& name) {
    row->setProperty("aboutRow", name);
    return row;
}

SettingsSection* morrowlakeSection(const AboutPaneRules::BuildValues& build) {
    auto* section = new SettingsSection("Morrowlake");
    auto* version = new QLabel(QString::fromStdString(AppVersion::display()));
    version->setTextFormat(Qt::PlainText);
    QWidget* versionRow = labelledValue("Version", version, section);
    Accessibility{"about-version", {}, {}, {}}.applyTo(versionRow);
    section->addRow(named(versionRow, "Version"));
    if (!build.copyright.empty()) {
        auto* notice = new QLabel(QString::fromStdString(build.copyright));
        notice->setTextFormat(Qt::PlainText);
        section->addRow(named(labelledValue("Copyright", notice, section), "Copyright"));
    }
    if (const std::optional<QUrl> website = AboutPaneRules::webAddress(build.website)) {
        const QString domain = AboutPaneRules::linkText(*website);
        section->addRow(named(labelledRow("Website", link(domain, *website, "Open " + domain), section), "Website"));
    }
    const std::string email = SupportContact::email();
    if (const std::optional<QUrl> mail = AboutPaneRules::mailAddress(email)) {
        const QString address = QString::fromStdString(email);
        section->addRow(named(labelledRow("Support", link(address, *mail, "Write to " + address), section), "Support"));
    }
    const std::optional<QUrl> terms = AboutPaneRules::webAddress(build.terms);
    const std::optional<QUrl> privacy = AboutPaneRules::webAddress(build.privacy);
    if (terms && privacy) {
        auto* links = new QWidget;
        auto* layout = new QHBoxLayout(links);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(link("Terms", *terms, "Open the Terms at " + AboutPaneRules::linkText(*terms), links), 0,
                          Qt::AlignVCenter);
        layout->addWidget(link("Privacy policy", *privacy,
                               "Open the Privacy policy at " + AboutPaneRules::linkText(*privacy), links),
                          0, Qt::AlignVCenter);
        QWidget* legal = labelledRow("Legal", links, section);
        Accessibility{"about-legal", {}, {}, {}}.applyTo(legal);
        section->addRow(named(legal, "Legal"));
    }
    return section;
}

}  // namespace

AcknowledgementRow::AcknowledgementRow(Acknowledgement item, std::filesystem::path resources, QWidget* parent)
    : QWidget(parent), item(std::move(item)), resources_(std::move(resources)) {
    const QString name = QString::fromStdString(this->item.name);
    Accessibility{QString::fromStdString("acknowledgement-" + this->item.id),
                  name + ", " + QString::fromStdString(this->item.terms), {}, {}}
        .applyTo(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    disclosure_ = new QToolButton(this);
    disclosure_->setCheckable(true);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setAutoRaise(true);
    disclosure_->setFixedSize(16, 16);
    disclosure_->setAccessibleName(name);
    header->addWidget(disclosure_, 0, Qt::AlignTop);
    auto* label = new QVBoxLayout;
    label->setSpacing(2);
    auto* title = new QLabel(name, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::rowTitle());
    auto* summary = new WrapLabel(QString::fromStdString(AboutPaneRules::summary(this->item)), this);
    summary->setFont(Typography::caption());
    foregroundStyle(summary, Appearance::Label::secondary);
    label->addWidget(title);
    label->addWidget(summary);
    header->addLayout(label, 1);
    layout->addLayout(header);
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) { setExpanded(open); });
}

std::string AcknowledgementRow::licenceText() const { return AboutPaneRules::licenceText(item, resources_); }

void AcknowledgementRow::setExpanded(bool expanded) {
    if (expanded == isExpanded_) return;
    isExpanded_ = expanded;
    {
        const QSignalBlocker blocker(disclosure_);
        disclosure_->setChecked(expanded);
    }
    disclosure_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (!expanded) {
        delete std::exchange(content_, nullptr);
        licence_ = nullptr;
        website_ = nullptr;
        return;
    }
    // Built, and the terms read, each time the row opens.
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(22, 0, 0, 0);
    column->setSpacing(8);
    licence_ = new QLabel(QString::fromStdString(licenceText()), content_);
    licence_->setTextFormat(Qt::PlainText);
    licence_->setWordWrap(true);
    licence_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    licence_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    licence_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    licence_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(licence_);
    if (item.website) {
        const QUrl address(QString::fromStdString(*item.website));
        website_ = link(AboutPaneRules::linkText(address), address, AboutPaneRules::linkText(address), content_);
        website_->setFont(Typography::caption());
        column->addWidget(website_, 0, Qt::AlignLeft);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(content_);
}

AboutSettingsPane::AboutSettingsPane(QWidget* parent) : AboutSettingsPane(Options{}, parent) {}

AboutSettingsPane::AboutSettingsPane(Options options, QWidget* parent)
    : SettingsForm(
          [&options]() -> std::vector<QWidget*> {
              auto* history = new SettingsSection("Your history");
              history->addRow(new SettingsFootnote(QString::fromStdString(DatabaseWording::storage), history));
              auto* acknowledgements = new SettingsSection("Acknowledgements");
              acknowledgements->addRow(new SettingsFootnote(AboutPaneRules::acknowledgementsFootnote, acknowledgements));
              for (const Acknowledgement& item : Acknowledgements::all()) {
                  acknowledgements->addRow(new AcknowledgementRow(item, options.resources, acknowledgements));
              }
              return {morrowlakeSection(options.build), history, acknowledgements};
          },
          parent) {
    for (AcknowledgementRow* found : sections()[2]->findChildren<AcknowledgementRow*>()) acknowledgements_.push_back(found);
}

QWidget* AboutSettingsPane::row(const QString& name) const {
    for (QWidget* found : sections()[0]->findChildren<QWidget*>()) {
        if (found->property("aboutRow").toString() == name) return found;
    }
    return nullptr;
}

}  // namespace morrowlake
