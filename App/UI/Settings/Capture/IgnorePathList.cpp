#include "App/UI/Settings/Capture/IgnorePathList.hpp"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Capture/InstalledApps.hpp"
#include "App/Features/Settings/Capture/IgnoreListRules.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

IgnorePathList::IgnorePathList(std::vector<std::string> values, std::vector<std::string> defaults, OnAdd onAdd,
                               OnRemove onRemove, std::shared_ptr<InstalledAppsChooser> chooser, std::string home,
                               QWidget* parent)
    : QWidget(parent),
      values_(std::move(values)),
      defaults_(std::move(defaults)),
      onAdd_(std::move(onAdd)),
      onRemove_(std::move(onRemove)),
      chooser_(std::move(chooser)),
      home_(home.empty() ? AppPaths::homeDirectory().string() : std::move(home)) {
    const IgnoreListBody body;
    QWidget* content = body.content;
    QVBoxLayout* stack = body.stack;
    addedBox_ = body.rows;
    addedLayout_ = body.rowsLayout;

    choose_ = new QPushButton(QString::fromUtf8("Add folder…"), content);
    choose_->setAccessibleName("Choose a folder to always ignore");
    stack->addWidget(choose_, 0, Qt::AlignLeft);

    builtInsToggle_ = new QToolButton(content);
    builtInsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    builtInsToggle_->setAutoRaise(true);
    builtInsToggle_->setIconSize(QSize(10, 10));
    builtInsToggle_->setFont(Typography::caption());
    stack->addWidget(builtInsToggle_, 0, Qt::AlignLeft);
    builtInsBox_ = new QWidget(content);
    builtInsLayout_ = ignoreStack(builtInsBox_, 4);
    builtInsLayout_->setContentsMargins(0, 4, 0, 0);
    stack->addWidget(builtInsBox_);

    disclosure_ = body.disclose(this, "Paths", QString::fromUtf8(hint));

    connect(choose_, &QPushButton::clicked, this, [this] {
        std::vector<std::string> paths;
        if (chooser_)
            for (const std::filesystem::path& folder : chooser_->chooseIgnoredFolders())
                paths.push_back(IgnoreListRules::storedFolder(folder));
        if (onAdd_) onAdd_(paths);
    });
    connect(builtInsToggle_, &QToolButton::clicked, this, [this] { setShowsBuiltIns(!showsBuiltIns_); });
    showRows();
    setShowsBuiltIns(false);
}

void IgnorePathList::setValues(std::vector<std::string> values) {
    if (values == values_) return;
    values_ = std::move(values);
    showRows();
}

std::vector<std::string> IgnorePathList::added() const { return IgnoreListRules::added(values_, defaults_); }

std::vector<std::string> IgnorePathList::builtIns() const { return IgnoreListRules::builtIns(values_, defaults_); }

bool IgnorePathList::isExpanded() const { return disclosure_->isExpanded(); }

void IgnorePathList::setShowsBuiltIns(bool shown) {
    showsBuiltIns_ = shown;
    showDisclosureChevron(builtInsToggle_, shown);
    builtInsBox_->setVisible(shown);
}

std::vector<IgnoreRow*> IgnorePathList::addedRows() const {
    return ignoreRows(addedBox_);
}

std::vector<IgnoreRow*> IgnorePathList::builtInRows() const {
    return ignoreRows(builtInsBox_);
}

IgnoreRow* IgnorePathList::row(const std::string& path, bool isDefault, QWidget* parent) {
    auto* folder = new IgnoreRowIcon(SymbolIcon::icon("folder", [] { return Appearance::label(Appearance::Label::secondary); }));
    folder->setAccessibleName({});
    return new IgnoreRow(QString::fromStdString(OnboardingSteps::abbreviatingHome(path, home_)), std::nullopt, isDefault,
                         QString::fromStdString(IgnoreListRules::removeLabel(path)),
                         [this, path] {
                             if (onRemove_) onRemove_(path);
                         },
                         folder, parent);
}

void IgnorePathList::showRows() {
    removeIgnoreRows(addedBox_);
    removeIgnoreRows(builtInsBox_);
    const std::vector<std::string> shown = added();
    for (const std::string& path : shown) addedLayout_->addWidget(row(path, false, addedBox_));
    addedBox_->setVisible(!shown.empty());
    const std::vector<std::string> builtIn = builtIns();
    for (const std::string& path : builtIn) builtInsLayout_->addWidget(row(path, true, builtInsBox_));
    builtInsToggle_->setText(QString::fromStdString(IgnoreListRules::builtInsLabel(builtIn.size())));
    builtInsToggle_->setAccessibleName(QString::fromStdString(IgnoreListRules::builtInsAccessibilityLabel(builtIn.size())));
    disclosure_->setCount(static_cast<int>(values_.size()));
}

}  // namespace morrowlake
