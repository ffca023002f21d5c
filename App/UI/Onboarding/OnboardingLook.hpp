#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "App/UI/Kit/Appearance.hpp"

class QBoxLayout;
class QPushButton;

namespace morrowlake {

class WrapLabel;

// The small parts the setup sheet and its steps share: wrapping texts in a role and colour,
// dividers, cards, symbols and the link and plain button looks.
namespace OnboardingLook {

// Plain text in `font`, wrapping, in the label colour of `level` (the default text colour when none).
WrapLabel* text(const QString& value, const QFont& font, std::optional<Appearance::Label> level = std::nullopt,
                QWidget* parent = nullptr);

// A layout without margins.
void tighten(QBoxLayout* layout, int spacing);

// A borderless button in the accent colour.
QPushButton* linkButton(const QString& title, QWidget* parent = nullptr);
// A standard button that is never the default.
QPushButton* button(const QString& title, QWidget* parent = nullptr);

}  // namespace OnboardingLook

// A hairline in the separator colour at 40 %.
class OnboardingDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal opacity = 0.4;
    explicit OnboardingDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A rounded rectangle (radius 10) filled with the primary text colour at 5 %, behind its children.
class OnboardingCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal fillOpacity = 0.05;
    static constexpr qreal cornerRadius = 10;
    explicit OnboardingCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A system symbol drawn in a colour read at paint time, so it follows the appearance and the theme.
class OnboardingSymbol : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const QWidget*)>;
    OnboardingSymbol(std::string name, Colour colour, QSize size, QWidget* parent = nullptr);

    // A plain swap: the next paint shows the new symbol.
    void setSymbol(std::string name, Colour colour);
    const std::string& symbol() const { return name_; }
    QColor colour() const { return colour_(this); }
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    Colour colour_;
    QSize size_;
};

// Colours of the symbols: the theme's accent (at an opacity) or a label colour.
OnboardingSymbol::Colour accentColour(qreal opacity = 1);
OnboardingSymbol::Colour labelColour(Appearance::Label level);

}  // namespace morrowlake
