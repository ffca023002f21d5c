#include "App/UI/Settings/Capture/IgnoreAppList.hpp"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Features/Settings/Capture/IgnoreListRules.hpp"
#include "App/UI/InstalledAppsDialogs.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"

namespace morrowlake {

IgnoreAppList::Services IgnoreAppList::Services::live(asio::any_io_executor pool) {
    return {std::make_shared<const InstalledApps>(InstalledApps::live()), std::make_shared<InstalledAppsDialogs>(),
            std::move(pool)};
}

IgnoreAppList::IgnoreAppList(std::vector<std::string> values, std::vector<std::string> defaults, OnAdd onAdd,
                             OnRemove onRemove, Services services, QWidget* parent)
    : QWidget(parent),
      values_(std::move(values)),
      defaults_(std::move(defaults)),
      onAdd_(std::move(onAdd)),
      onRemove_(std::move(onRemove)),
      services_(std::move(services)) {
    const IgnoreListBody body;
    QWidget* content = body.content;
    rowsBox_ = body.rows;
    rowsLayout_ = body.rowsLayout;

    auto* adding = new QHBoxLayout;
    adding->setSpacing(8);
    choose_ = new QPushButton(QString::fromUtf8("Add app…"), content);
    choose_->setAccessibleName("Choose an app to always ignore");
    runningButton_ = new QToolButton(content);
    runningButton_->setText("Running now");
    runningButton_->setAccessibleName("Always ignore one of the apps running right now");
    runningButton_->setAutoRaise(true);
    runningButton_->setPopupMode(QToolButton::InstantPopup);
    runningMenu_ = new QMenu(runningButton_);
    runningButton_->setMenu(runningMenu_);
    adding->addWidget(choose_);
    adding->addWidget(runningButton_);
    adding->addStretch(1);
    body.stack->addLayout(adding);
    disclosure_ = body.disclose(this, "Apps", QString::fromUtf8(hint));

    connect(choose_, &QPushButton::clicked, this, [this] {
        // The chooser is modal; an empty answer (cancelled) still goes to the owner.
        std::vector<std::string> chosen = services_.chooser ? services_.chooser->choose() : std::vector<std::string>{};
        if (onAdd_) onAdd_(chosen);
    });
    connect(disclosure_, &IgnoreDisclosure::expandedChanged, this, [this](bool expanded) {
        if (expanded) {
            readRunning();
        } else {
            // The last list stays; a read still under way is dropped, and opening reads again.
            runningTask_.cancel();
        }
    });
    showRows();
    showRunningMenu();
}

void IgnoreAppList::setValues(std::vector<std::string> values) {
    if (values == values_) return;
    values_ = std::move(values);
    showRows();
    if (isExpanded()) readRunning();
}

bool IgnoreAppList::isExpanded() const { return disclosure_->isExpanded(); }

void IgnoreAppList::readRunning() {
    if (!services_.apps || !services_.pool) return;
    runningTask_.start(
        values_, services_.pool,
        [apps = services_.apps](const std::vector<std::string>& excluding) { return apps->running(excluding); },
        [this](std::vector<InstalledApp> running) {
            running_ = std::move(running);
            showRunningMenu();
        });
}

QIcon IgnoreAppList::icon(const InstalledApp& app) {
    if (!app.iconPath) return {};
    std::optional<std::string> name = InstalledApps::iconName(app);
    QIcon found;
    if (name) {
        const QString text = QString::fromStdString(*name);
        found = QFileInfo(text).isAbsolute() ? QIcon(text) : QIcon::fromTheme(text);
    }
    if (found.isNull()) found = QIcon::fromTheme("application-x-executable");
    return found;
}

QWidget* IgnoreAppList::leadingIcon(const InstalledApp& app) {
    if (!app.iconPath) {
        auto* missing = new IgnoreRowIcon(
            SymbolIcon::icon("questionmark.app.dashed", [] { return Appearance::label(Appearance::Label::secondary); }));
        missing->setAccessibleName(QString::fromStdString(app.name) + " is not installed any more");
        return missing;
    }
    auto* picture = new IgnoreRowIcon(icon(app));
    picture->setAccessibleName({});
    return picture;
}

std::vector<IgnoreRow*> IgnoreAppList::rows() const {
    return ignoreRows(rowsBox_);
}

void IgnoreAppList::showRows() {
    removeIgnoreRows(rowsBox_);
    for (const std::string& identifier : values_) {
        InstalledApp app = services_.apps ? services_.apps->describe(identifier) : InstalledApp{identifier, identifier, {}};
        const bool isDefault = std::find(defaults_.begin(), defaults_.end(), identifier) != defaults_.end();
        auto* row = new IgnoreRow(QString::fromStdString(app.name), QString::fromStdString(identifier), isDefault,
                                  QString::fromStdString(IgnoreListRules::removeLabel(app.name)),
                                  [this, identifier] {
                                      if (onRemove_) onRemove_(identifier);
                                  },
                                  leadingIcon(app), rowsBox_);
        rowsLayout_->addWidget(row);
    }
    rowsBox_->setVisible(!values_.empty());
    disclosure_->setCount(static_cast<int>(values_.size()));
}

void IgnoreAppList::showRunningMenu() {
    runningMenu_->clear();
    if (running_.empty()) runningMenu_->addAction("Nothing else is running")->setEnabled(false);
    for (const InstalledApp& app : running_) {
        // A menu item reads "&" as a mnemonic: doubled, a name shows as it is.
        QString title = QString::fromStdString(app.name).replace('&', "&&");
        runningMenu_->addAction(title, this, [this, identifier = app.bundleID] {
            if (onAdd_) onAdd_({identifier});
        });
    }
}

}  // namespace morrowlake
