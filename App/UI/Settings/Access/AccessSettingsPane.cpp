#include "App/UI/Settings/Access/AccessSettingsPane.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/Access/AccessSettingsPaneRules.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/DestructiveStyle.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Settings/Access/AccessLogRow.hpp"
#include "App/UI/Settings/Access/CodeBlock.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/UI/Settings/Access/SnippetRow.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Presentation/DatabaseWording.hpp"

namespace morrowlake {

namespace {

constexpr int iconSize = 14;


void removeAll(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A section without a header: the form's box alone.
SettingsSection* headerless(QWidget* parent) {
    auto* section = new SettingsSection(QString(), parent);
    section->header()->hide();
    return section;
}

// A warning in the accent after its symbol.
MessageLine* warningLine(std::string symbol, const QFont& font, QWidget* parent) {
    auto* line = new MessageLine(MessageLine::Kind::warning, font, parent);
    line->setSymbol(std::move(symbol), iconSize, 6);
    return line;
}

// One line shortened in the middle when it does not fit; `text()` stays whole.
class MiddleElidedTokenLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 8, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeading | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

// The one switch of `scope` in the settings.
bool& flag(ExternalAccessSettings& access, AccessScope scope) {
    switch (scope) {
        case AccessScope::places: return access.places;
        case AccessScope::digests: return access.digests;
        case AccessScope::stats: return access.stats;
        case AccessScope::rawEvents: return access.rawEvents;
    }
    return access.places;
}

QString portText(int port) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(port);
}

}  // namespace

const std::optional<std::string>& AccessSettingsPane::snapshotAnchor() {
    static const std::optional<std::string> anchor = []() -> std::optional<std::string> {
        const char* value = std::getenv("MORROWLAKE_SNAPSHOT_SCROLL");
        if (!value) return std::nullopt;
        return std::string(value);
    }();
    return anchor;
}

QPushButton* AccessSettingsPane::smallButton(const QString& title, const QString& accessibleName, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(TextStyle::font(TextStyle::footnote));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setAccessibleName(accessibleName);
    return button;
}

AccessSettingsPane::AccessSettingsPane(AccessPaneModel& model, QWidget* parent) : AccessSettingsPane(model, Options{}, parent) {}

AccessSettingsPane::AccessSettingsPane(AccessPaneModel& model, Options options, QWidget* parent)
    : SettingsForm({}, parent), model(model), options_(std::move(options)), showsHTTP_(options_.anchor == "http") {
    if (!options_.helperPath) options_.helperPath = [] { return AccessHelper::path(); };
    if (!options_.isBundled) options_.isBundled = [] { return AccessHelper::isBundled(); };

    // The form is filled here rather than through its content, which runs before this object's
    // members exist.
    auto* column = widget();
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    int at = 0;
    for (QWidget* section : makeSections()) layout->insertWidget(at++, section);

    refresh();
    connect(&model.settings, &StoredSettings::changed, this, [this] { refresh(); });
    connect(&model.box, &AccessBox::changed, this, [this] { refresh(); });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { refresh(); });
}

AccessSettingsPane::~AccessSettingsPane() {
    // The field loses its focus as it goes: that is no commit.
    portField_->disconnect(this);
    disconnect(&model.box, nullptr, this, nullptr);
    model.box.isRevealingToken = false;
    // The next pane shown reads the token again.
    model.setTokenWanted(false);
}

std::vector<QWidget*> AccessSettingsPane::makeSections() {
    QWidget* first = makeAgentAccess();
    accessSections_ = {makeScopes(), makeClients(), makeHTTP(), makeRecent()};
    std::vector<QWidget*> sections{first};
    sections.insert(sections.end(), accessSections_.begin(), accessSections_.end());
    return sections;
}

QWidget* AccessSettingsPane::makeAgentAccess() {
    auto* section = new SettingsSection("Agent access", this);
    const QString title = QString::fromUtf8("Let other tools read Morrowlake’s data");
    QCheckBox* toggle = settingsSwitch(
        model.settings, title, [](const Settings& settings) { return settings.externalAccess.enabled; },
        [this](bool wanted) { setEnabledValue(wanted); }, section);
    Accessibility{"access-enabled", title, {}, {}}.applyTo(toggle);
    section->addRow(toggle);
    accessFailure_ = new MessageLine(MessageLine::Kind::error, section);
    accessFailure_->setObjectName("access-enabled-failure");
    section->addRow(accessFailure_);

    warning_ = warningLine("exclamationmark.shield", TextStyle::font(TextStyle::body), section);
    warning_->setText(qtText("Whatever you connect may send this data off your computer"));
    Accessibility{"access-warning", qtText("Warning: whatever you connect may send this data off your computer"), {}, {}}
        .applyTo(warning_);
    section->addRow(warning_);

    section->addRow(new SettingsFootnote(
        QString::fromUtf8("Off by default. When it is on, a tool you launch — an AI client, a script — can read "
                          "where your work went: the places of each day and week, the statistics, and the recent raw "
                          "rows behind them. It can never change or delete anything, and Morrowlake itself never "
                          "sends this data anywhere."),
        section));
    section->addRow(new SettingsFootnote(qtText(DatabaseWording::accessDoor), section));
    emptyScopes_ = new SettingsFootnote(
        "Every scope below is off. A connected tool still sees how much happened and when, as unnamed places and day "
        "lanes, but no names, statistics or raw rows.",
        section);
    emptyScopes_->setObjectName("access-empty-scopes");
    section->addRow(emptyScopes_);
    return section;
}

QWidget* AccessSettingsPane::makeScopes() {
    auto* section = new SettingsSection("What they can read", this);
    section->setObjectName("scopes");
    for (AccessScope scope : AccessScopes::allCases) {
        auto* group = new QWidget(section);
        auto* stack = new QVBoxLayout(group);
        stack->setContentsMargins(0, 1, 0, 1);
        stack->setSpacing(2);
        const QString title = QString::fromUtf8(AccessScopes::title(scope));
        QCheckBox* toggle = settingsSwitch(
            model.settings, title,
            [scope](const Settings& settings) { return settings.externalAccess.switchFor(scope); },
            [this, scope](bool wanted) { setBinding(scope, wanted); }, group);
        std::string identifier = "access-scope-" + std::string(AccessScopes::id(scope));
        std::replace(identifier.begin(), identifier.end(), '_', '-');
        Accessibility{qtText(identifier), title, {}, {}}.applyTo(toggle);
        stack->addWidget(toggle);
        stack->addWidget(new SettingsFootnote(QString::fromUtf8(AccessScopes::explanation(scope)), group));
        section->addRow(group);
    }
    scopesFailure_ = new MessageLine(MessageLine::Kind::error, section);
    scopesFailure_->setObjectName("access-scopes-failure");
    section->addRow(scopesFailure_);
    section->addRow(new SettingsFootnote(
        "Turning place names off keeps every number and drops only the labels. A response says which scopes withheld "
        "part of it, so a model knows the data exists rather than assuming the day was empty. What you typed to your "
        "agents is never kept, so no scope can serve it.",
        section));
    return section;
}

QWidget* AccessSettingsPane::makeClients() {
    auto* section = new SettingsSection("Connect an AI client", this);
    section->setObjectName("clients");
    clients_ = new QWidget(section);
    clientRows_ = new QVBoxLayout(clients_);
    clientRows_->setContentsMargins(0, 0, 0, 0);
    clientRows_->setSpacing(6);
    section->addRow(clients_);
    return section;
}

// The tool is looked up again each time the section is drawn; the rows are made again only
// when what they show changed.
void AccessSettingsPane::fillClients() {
    const std::optional<std::string> path = options_.helperPath();
    const bool bundled = path && options_.isBundled();
    const std::optional<std::string> dataFolder = model.dataFolder();
    ShownClients now{path, bundled, dataFolder};
    if (shownClients_ == now) return;
    shownClients_ = std::move(now);
    removeAll(clientRows_);
    snippetRows_.clear();
    if (!path) {
        clientRows_->addWidget(new SettingsFootnote(
            "This build carries no morrowlake-cli and none was found beside it, so there is nothing for a client to "
            "launch. An installed Morrowlake has one beside it.",
            clients_));
        return;
    }
    auto* helper = new QWidget(clients_);
    auto* stack = new QVBoxLayout(helper);
    stack->setContentsMargins(0, 4, 0, 4);
    stack->setSpacing(8);
    auto* title = new QLabel("The helper an AI client launches", helper);
    title->setFont(Typography::rowTitle());
    stack->addWidget(title);
    auto* code = new CodeBlock(qtText(*path), helper);
    code->setObjectName("access-helper-path");
    stack->addWidget(code);
    clientRows_->addWidget(helper);

    CopiedBinding binding{[this] { return copied_; }, [this](std::string label) { setCopied(std::move(label)); }};
    for (AccessSnippet& snippet : AccessSnippets::all(*path, dataFolder)) {
        auto* row = new SnippetRow(std::move(snippet), binding, clients_);
        snippetRows_.push_back(row);
        clientRows_->addWidget(row);
    }
    clientRows_->addWidget(new SettingsFootnote(
        bundled
            ? QString::fromUtf8("Each client launches this helper and talks to it over its own pipe — no port, no "
                                "network.")
            : QString("This build has no bundled helper, so the snippets point at the nearest morrowlake-cli. An "
                      "installed Morrowlake has one beside it."),
        clients_));
}

QWidget* AccessSettingsPane::makeHTTP() {
    SettingsSection* section = headerless(this);
    section->setObjectName("http");

    disclosure_ = new QToolButton(section);
    disclosure_->setObjectName("http-disclosure");
    disclosure_->setAutoRaise(true);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setText("Local HTTP API");
    disclosure_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    disclosure_->setStyleSheet("QToolButton { text-align: left; border: none; }");
    connect(disclosure_, &QToolButton::clicked, this, [this] { setShowsHTTP(!showsHTTP_); });
    section->addRow(disclosure_);

    httpBody_ = new QWidget(section);
    auto* body = new QVBoxLayout(httpBody_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);

    QCheckBox* serve = settingsSwitch(
        model.settings, "Serve on 127.0.0.1", [](const Settings& settings) { return settings.externalAccess.httpEnabled; },
        [this](bool wanted) { setHTTPEnabled(wanted); }, httpBody_);
    Accessibility{"http-enabled", "Serve the local HTTP API on 127.0.0.1", {}, {}}.applyTo(serve);
    body->addWidget(serve);
    httpFailure_ = new MessageLine(MessageLine::Kind::error, httpBody_);
    httpFailure_->setObjectName("http-enabled-failure");
    body->addWidget(httpFailure_);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel("Port", httpBody_));
    portRow->addStretch(1);
    portField_ = new QLineEdit(httpBody_);
    portField_->setFixedWidth(72);
    portField_->setAlignment(Qt::AlignRight);
    Accessibility{"http-port", "Port", {}, {}}.applyTo(portField_);
    // Return and the loss of focus both commit.
    connect(portField_, &QLineEdit::editingFinished, this, [this] { commitPort(); });
    portRow->addWidget(portField_);
    body->addLayout(portRow);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel("Status", httpBody_));
    statusRow->addStretch(1);
    status_ = new QLabel(httpBody_);
    status_->setTextFormat(Qt::PlainText);
    Accessibility{"http-status", {}, {}, {}}.applyTo(status_);
    statusRow->addWidget(status_);
    body->addLayout(statusRow);

    auto* tokenBlock = new QVBoxLayout;
    tokenBlock->setSpacing(8);
    tokenBlock->addWidget(new QLabel("Token", httpBody_));
    auto* tokenRow = new QHBoxLayout;
    tokenRow->setSpacing(8);
    token_ = new MiddleElidedTokenLabel(httpBody_);
    token_->setObjectName("http-token");
    token_->setTextFormat(Qt::PlainText);
    token_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    token_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tokenRow->addWidget(token_, 1);
    reveal_ = smallButton("Reveal", "Reveal the token", httpBody_);
    reveal_->setObjectName("http-token-reveal");
    connect(reveal_, &QPushButton::clicked, this, [this] {
        AccessBox& box = model.box;
        box.isRevealingToken = !box.isRevealingToken;
    });
    tokenRow->addWidget(reveal_);
    tokenCopy_ = smallButton("Copy", "Copy the token", httpBody_);
    tokenCopy_->setObjectName("http-token-copy");
    connect(tokenCopy_, &QPushButton::clicked, this,
            [this] { copy(model.box.token.get().value_or(std::string()), "token", true); });
    tokenRow->addWidget(tokenCopy_);
    regenerate_ = smallButton("Regenerate", "Regenerate the token", httpBody_);
    regenerate_->setObjectName("http-token-regenerate");
    connect(regenerate_, &QPushButton::clicked, this, [this] { askToRegenerate(); });
    tokenRow->addWidget(regenerate_);
    tokenBlock->addLayout(tokenRow);
    body->addLayout(tokenBlock);

    curl_ = new CodeBlock(QString(), httpBody_);
    curl_->setObjectName("http-curl");
    body->addWidget(curl_);
    auto* curlRow = new QHBoxLayout;
    curlCopy_ = smallButton("Copy the curl example", "Copy the curl example", httpBody_);
    curlCopy_->setObjectName("http-curl-copy");
    connect(curlCopy_, &QPushButton::clicked, this, [this] { copy(curlExample(), "curl", false); });
    curlRow->addWidget(curlCopy_);
    curlRow->addStretch(1);
    body->addLayout(curlRow);

    error_ = warningLine("exclamationmark.triangle", Typography::caption(), httpBody_);
    error_->setObjectName("http-error");
    body->addWidget(error_);

    body->addWidget(new SettingsFootnote(
        QString::fromUtf8("For scripts and clients that prefer HTTP. It binds to the loopback address only, needs the "
                          "token on every request, refuses any Host but 127.0.0.1 or localhost, and sends no CORS "
                          "headers — so a web page cannot read it. Most AI clients want the helper above instead."),
        httpBody_));
    section->addRow(httpBody_);
    return section;
}

QWidget* AccessSettingsPane::makeRecent() {
    auto* section = new SettingsSection("Recent access", this);
    section->setObjectName("recent");
    auto* list = new QWidget(section);
    recentRows_ = new QVBoxLayout(list);
    recentRows_->setContentsMargins(0, 0, 0, 0);
    recentRows_->setSpacing(4);
    section->addRow(list);

    auto* buttons = new QWidget(section);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    QPushButton* refresh = smallButton("Refresh", "Refresh the recent access list", buttons);
    refresh->setObjectName("recent-refresh");
    AccessPaneModel* owner = &model;
    connect(refresh, &QPushButton::clicked, this, [owner] { PaneRules::start(owner->reloadRecent()); });
    row->addWidget(refresh);
    clear_ = smallButton("Clear", "Clear the recent access list", buttons);
    destructiveStyle(clear_);
    clear_->setObjectName("recent-clear");
    connect(clear_, &QPushButton::clicked, this,
            [owner] { PaneRules::start(owner->clearLog()); });
    row->addWidget(clear_);
    row->addStretch(1);
    section->addRow(buttons);
    section->addRow(new SettingsFootnote(qtText(AccessSettingsPaneRules::keptReadsFootnote()), section));
    return section;
}

void AccessSettingsPane::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    PaneRules::start(model.reloadRecent());
    startTokenLoad();
    if (options_.anchor) {
        QPointer<AccessSettingsPane> self(this);
        MainThread::after(scrollDelay, [self, anchor = *options_.anchor] {
            if (self) self->scrollTo(anchor);
        });
    }
}

void AccessSettingsPane::scrollTo(const std::string& anchor) {
    // The first section has no identifier; an anchor that names no section scrolls nowhere.
    for (QWidget* section : accessSections_) {
        if (section->objectName().toStdString() == anchor) {
            verticalScrollBar()->setValue(section->y());
            return;
        }
    }
}

// Keyed by whether the token is wanted, so collapsing and expanding again reads it again.
void AccessSettingsPane::startTokenLoad() {
    if (!appeared_) return;
    model.setTokenWanted(showsHTTP_ && enabled());
}

void AccessSettingsPane::setShowsHTTP(bool value) {
    if (showsHTTP_ == value) return;
    showsHTTP_ = value;
    refreshHTTP();
    startTokenLoad();
}

void AccessSettingsPane::setCopied(std::string label) {
    copied_ = std::move(label);
    refreshCopied();
}

bool AccessSettingsPane::enabled() const { return model.access().enabled; }

void AccessSettingsPane::setEnabledValue(bool value) {
    accessFailure_->say(std::nullopt);
    PaneRules::start(this, model.setEnabled(value),
                     [this](std::optional<std::string> failure) { accessFailure_->say(failure); });
}

bool AccessSettingsPane::binding(AccessScope scope) const { return model.access().switchFor(scope); }

void AccessSettingsPane::setBinding(AccessScope scope, bool value) {
    scopesFailure_->say(std::nullopt);
    PaneRules::start(this,
                     model.updateAccess([scope, value](ExternalAccessSettings& access) { flag(access, scope) = value; }),
                     [this](std::optional<std::string> failure) { scopesFailure_->say(failure); });
}

bool AccessSettingsPane::httpEnabled() const { return model.access().httpEnabled; }

void AccessSettingsPane::setHTTPEnabled(bool value) {
    httpFailure_->say(std::nullopt);
    PaneRules::start(this, model.updateAccess([value](ExternalAccessSettings& access) { access.httpEnabled = value; }),
                     [this](std::optional<std::string> failure) { httpFailure_->say(failure); });
}

int AccessSettingsPane::port() const { return model.access().httpPort; }

void AccessSettingsPane::setPort(int64_t value) {
    const int clamped = AccessSettingsPaneRules::clampedPort(value);
    httpFailure_->say(std::nullopt);
    PaneRules::start(this, model.updateAccess([clamped](ExternalAccessSettings& access) { access.httpPort = clamped; }),
                     [this](std::optional<std::string> failure) { httpFailure_->say(failure); });
}

std::string AccessSettingsPane::httpStatus() const {
    const AccessBox& box = model.box;
    return AccessSettingsPaneRules::httpStatus(httpEnabled(), box.boundPort, box.isHTTPRunning, box.isStarting);
}

std::string AccessSettingsPane::curlExample() const { return AccessSettingsPaneRules::curlExample(port()); }

void AccessSettingsPane::copy(const std::string& text, const std::string& label, bool concealed) {
    Pasteboard::copy(qtText(text), concealed ? Pasteboard::Entry::concealed : Pasteboard::Entry::plain);
    setCopied(label);
}

void AccessSettingsPane::askToRegenerate() {
    if (dialog_) return;
    confirmsRegenerate_ = true;
    AccessPaneModel* owner = &model;
    const Confirmation::Content content{
        "Issue a new token?", "Anything configured with the old token stops working until you paste the new one.", "Regenerate"};
    dialog_ = Confirmation::ask(this, content, [this, owner](Confirmation::Answer answer) {
        confirmsRegenerate_ = false;
        dialog_ = nullptr;
        if (answer == Confirmation::Answer::confirm) PaneRules::start(owner->regenerateToken());
    });
    if (dialog_) dialog_->setObjectName("http-regenerate-dialog");
}

void AccessSettingsPane::commitPort() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool isNumber = false;
    const qlonglong typed = locale.toLongLong(portField_->text().trimmed(), &isNumber);
    const std::optional<int> committed = isNumber ? std::optional<int>(AccessSettingsPaneRules::clampedPort(typed))
                                                  : AccessSettingsPaneRules::committedPort(portField_->text().toStdString());
    // The field shows the stored port until the model has saved the new one.
    shownPort_.reset();
    showPort();
    if (committed) setPort(*committed);
}

void AccessSettingsPane::showPort() {
    // A port the user is typing stays until it is committed.
    if (shownPort_ == port() && portField_->hasFocus()) return;
    if (shownPort_ == port() && portField_->text() == portText(port())) return;
    shownPort_ = port();
    PaneRules::quietly(portField_, [this](QLineEdit* field) { field->setText(portText(port())); });
}

void AccessSettingsPane::refresh() {
    const ExternalAccessSettings& access = model.access();
    warning_->setVisible(access.enabled);
    emptyScopes_->setVisible(access.isEnabledButEmpty());

    if (access.enabled) fillClients();
    sectionsShown_ = access.enabled;
    for (QWidget* section : accessSections_) section->setVisible(access.enabled);

    refreshHTTP();
    refreshRecent();
    startTokenLoad();
}

void AccessSettingsPane::refreshHTTP() {
    const AccessBox& box = model.box;
    disclosure_->setIcon(SymbolIcon::icon(showsHTTP_ ? "chevron.down" : "chevron.right",
                                          [] { return Appearance::label(Appearance::Label::secondary); }));
    disclosure_->setAccessibleName(showsHTTP_ ? "Hide local HTTP API" : "Show local HTTP API");
    httpBody_->setVisible(showsHTTP_);

    showPort();
    status_->setText(qtText(httpStatus()));
    const std::optional<std::string> masked = box.maskedToken();
    token_->setText(qtText(AccessSettingsPaneRules::tokenText(masked)));
    token_->update();
    reveal_->setText(box.isRevealingToken ? "Hide" : "Reveal");
    reveal_->setAccessibleName(box.isRevealingToken ? "Hide the token" : "Reveal the token");
    reveal_->setEnabled(masked.has_value());
    tokenCopy_->setEnabled(box.token.get().has_value());
    curl_->setText(qtText(curlExample()));

    error_->say(box.lastError);
    refreshCopied();
}

void AccessSettingsPane::refreshCopied() {
    curlCopy_->setText(copied_ == std::optional<std::string>("curl") ? "Copied" : "Copy the curl example");
    for (SnippetRow* row : snippetRows_) row->refresh();
}

void AccessSettingsPane::refreshRecent() {
    const std::vector<AccessLogEntry>& recent = model.box.recent;
    clear_->setEnabled(!recent.empty());
    if (shownRecent_ == recent) return;
    shownRecent_ = recent;
    removeAll(recentRows_);
    if (recent.empty()) {
        auto* none = new SettingsFootnote(QString::fromUtf8("Nothing has read Morrowlake’s data yet."));
        none->setObjectName("recent-empty");
        recentRows_->addWidget(none);
        return;
    }
    for (const AccessLogEntry& entry : recent) recentRows_->addWidget(new AccessLogRow(entry));
}

}  // namespace morrowlake
