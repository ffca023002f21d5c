#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "App/UI/Kit/Binding.hpp"
#include "Core/Presentation/OnboardingFolderSuggestion.hpp"

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace morrowlake {

class OnboardingModel;
class WrapLabel;

// The folders step: what is kept of file activity, one checkbox per folder of the progress (the
// home folder shown as "~", the entry changed by its full path) and "Add folder…".
class OnboardingFoldersStep : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* explanation =
        "Morrowlake stores file and folder names, paths and change counts locally, in fifteen-minute buckets. File "
        "contents are never collected. Build output and caches are filtered out.";
    static constexpr const char* emptyNote =
        "None of the usual folders are here. Add one below, or skip — file activity simply stays off.";

    explicit OnboardingFoldersStep(std::shared_ptr<OnboardingModel> onboarding, QWidget* parent = nullptr);

    const std::shared_ptr<OnboardingModel> onboarding;

    // Ticked while the entry is selected; a write selects or deselects it by its path.
    Binding<bool> binding(const OnboardingFolderSuggestion& entry) const;

    // The rows in order, each a checkbox labelled "Watch " and the display path.
    std::vector<QCheckBox*> rows() const;
    WrapLabel* emptyNoteLabel() const { return empty_; }
    QPushButton* addButton() const { return add_; }

private:
    void showFolders();

    WrapLabel* empty_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QPushButton* add_;
    std::vector<OnboardingFolderSuggestion> shownFolders_;
    std::vector<QWidget*> rows_;
    std::vector<QCheckBox*> boxes_;
};

}  // namespace morrowlake
