#include "App/UI/Onboarding/OnboardingWelcomeStep.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "Core/Presentation/OnboardingSource.hpp"

namespace morrowlake {

namespace {

using namespace OnboardingLook;

// An icon in a column of fixed width beside a column of text; one element for assistive technology.
QWidget* labelRow(const std::string& symbol, QWidget* title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    tighten(layout, 8);
    auto* icon = new OnboardingSymbol(symbol, accentColour(), QSize(OnboardingWelcomeStep::iconWidth, 18), row);
    hideFromAccessibility(icon);
    layout->addWidget(icon, 0, Qt::AlignTop);
    title->setParent(row);
    layout->addWidget(title, 1);
    return row;
}

}  // namespace

OnboardingWelcomeStep::OnboardingWelcomeStep(QWidget* parent) : QWidget(parent) {
    setObjectName("onboarding-welcome");
    auto* layout = new QVBoxLayout(this);
    tighten(layout, spacing);

    for (const OnboardingSource& source : OnboardingSource::all()) {
        auto* column = new QWidget;
        auto* lines = new QVBoxLayout(column);
        tighten(lines, 2);
        const QString title = qtText(source.title);
        const QString detail = qtText(source.detail);
        lines->addWidget(text(title, Typography::rowTitle(), std::nullopt, column));
        lines->addWidget(text(detail, Typography::caption(), Appearance::Label::secondary, column));
        QWidget* row = labelRow(source.symbol, column, this);
        row->setObjectName(QString::fromStdString("onboarding-source-" + source.id));
        row->setAccessibleName(title + ". " + detail);
        layout->addWidget(row);
    }

    auto* padded = new QWidget(this);
    auto* around = new QVBoxLayout(padded);
    around->setContentsMargins(0, 4, 0, 4);
    around->addWidget(new OnboardingDivider(padded));
    layout->addWidget(padded);

    auto* exclusions = new QWidget(this);
    auto* never = new QVBoxLayout(exclusions);
    tighten(never, 8);
    for (std::string_view sentence : OnboardingSource::exclusions()) {
        const QString line = qtText(sentence);
        QWidget* row = labelRow("checkmark.seal", text(line, TextStyle::font(TextStyle::callout)), exclusions);
        row->setAccessibleName(line);
        never->addWidget(row);
    }
    layout->addWidget(exclusions);
}

}  // namespace morrowlake
