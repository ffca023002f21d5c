#include "App/UI/Onboarding/OnboardingFoldersStep.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "App/UI/Onboarding/OnboardingMark.hpp"

namespace morrowlake {

using namespace OnboardingLook;

namespace {

// A checkbox's text is read for mnemonics: a path's "&" stays a character.
QString literal(const std::string& text) { return QString::fromStdString(text).replace('&', "&&"); }

}  // namespace

OnboardingFoldersStep::OnboardingFoldersStep(std::shared_ptr<OnboardingModel> onboarding, QWidget* parent)
    : QWidget(parent), onboarding(std::move(onboarding)) {
    setObjectName("onboarding-folders");
    auto* layout = new QVBoxLayout(this);
    tighten(layout, 16);

    auto* head = new QHBoxLayout;
    tighten(head, 16);
    head->addWidget(new OnboardingMark(std::string(OnboardingStep(OnboardingStep::folders).symbol()), this), 0,
                    Qt::AlignTop);
    head->addWidget(text(qtText(explanation), TextStyle::font(TextStyle::callout), std::nullopt, this), 1,
                    Qt::AlignTop);
    layout->addLayout(head);

    empty_ = text(qtText(emptyNote), Typography::caption(), Appearance::Label::secondary, this);
    empty_->setObjectName("onboarding-folders-empty");
    layout->addWidget(empty_);

    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    tighten(listLayout_, 8);
    layout->addWidget(list_);

    add_ = button("Add folder…", this);
    Accessibility{"onboarding-add-folder", "Add a folder for Morrowlake to watch", {}, {}}.applyTo(add_);
    add_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(add_, 0, Qt::AlignLeft);
    OnboardingModel* model = this->onboarding.get();
    connect(add_, &QPushButton::clicked, this, [model] { MainTask<void>::startDetached(model->addFolders()); });

    // No note on a system prompt before watching the usual folders: nothing asks here.

    showFolders();
    connect(model, &OnboardingModel::changed, this, [this](OnboardingModel::Field field) {
        if (field == OnboardingModel::Field::progress) showFolders();
    });
}

Binding<bool> OnboardingFoldersStep::binding(const OnboardingFolderSuggestion& entry) const {
    std::weak_ptr<OnboardingModel> model = onboarding;
    const std::string path = entry.path;
    return {[model, path] {
                std::shared_ptr<OnboardingModel> held = model.lock();
                if (!held) return false;
                for (const OnboardingFolderSuggestion& folder : held->progress().folders)
                    if (folder.path == path) return folder.isSelected;
                return false;
            },
            [model, path](const bool& selected) {
                if (std::shared_ptr<OnboardingModel> held = model.lock()) held->setFolder(path, selected);
            }};
}

std::vector<QCheckBox*> OnboardingFoldersStep::rows() const { return boxes_; }

void OnboardingFoldersStep::showFolders() {
    const std::vector<OnboardingFolderSuggestion>& folders = onboarding->progress().folders;
    empty_->setVisible(folders.empty());
    // The same entries keep their boxes (and the focus); only the ticks follow.
    const bool sameEntries = std::equal(folders.begin(), folders.end(), shownFolders_.begin(), shownFolders_.end(),
                                        [](const OnboardingFolderSuggestion& a, const OnboardingFolderSuggestion& b) {
                                            return a.path == b.path && a.isSuggestion == b.isSuggestion;
                                        });
    shownFolders_ = folders;
    if (sameEntries) {
        for (size_t index = 0; index < folders.size(); ++index) {
            QSignalBlocker quiet(boxes_[index]);
            boxes_[index]->setChecked(folders[index].isSelected);
        }
        return;
    }
    for (QWidget* row : rows_) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    boxes_.clear();
    for (const OnboardingFolderSuggestion& folder : folders) {
        auto* row = new QWidget(list_);
        auto* lines = new QVBoxLayout(row);
        tighten(lines, 1);
        const std::string display = folder.displayPath();
        auto* box = new QCheckBox(literal(display), row);
        box->setFont(Typography::rowTitle());
        box->setChecked(folder.isSelected);
        Accessibility{{}, QString::fromStdString("Watch " + display), {}, {}}.applyTo(box);
        Binding<bool> ticked = binding(folder);
        connect(box, &QCheckBox::toggled, box, [ticked](bool on) { ticked.set(on); });
        lines->addWidget(box, 0, Qt::AlignLeft);
        if (!folder.isSuggestion) {
            auto* added = text("added by you", Typography::caption(), Appearance::Label::secondary, row);
            added->setObjectName("onboarding-folder-added");
            // Under the path, past the box.
            const QStyle* style = box->style();
            added->setContentsMargins(
                style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing), 0,
                0, 0);
            lines->addWidget(added);
        }
        listLayout_->addWidget(row);
        rows_.push_back(row);
        boxes_.push_back(box);
    }
}

}  // namespace morrowlake
