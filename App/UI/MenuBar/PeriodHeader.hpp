#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "App/UI/Glance/GlanceFill.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "Core/Presentation/PopoverGlance.hpp"

namespace morrowlake {

// A flat button whose whole rectangle is clickable and whose content a view paints itself.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// One period step: a chevron on a rounded hover fill, 20 by 18, its label the tool tip and the
// accessible name. A disabled button never shows the fill.
class StepButton : public FlatButton {
    Q_OBJECT
public:
    static constexpr QSize frame{20, 18};
    static constexpr qreal cornerRadius = 6;
    static constexpr int symbolSize = 10;
    static constexpr GlanceFill hoverFill{GlanceFill::Colour::primary, 0.08};

    StepButton(std::string symbol, const QString& label, bool isEnabled, std::function<void()> action,
               QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    const QString& label() const { return label_; }
    bool isHovering() const { return isHovering_; }
    // The fill's opacity and the symbol's colour for these flags.
    static double fillOpacity(bool isHovering, bool isEnabled);
    static Appearance::Label symbolColour(bool isEnabled);

    QSize sizeHint() const override { return frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
    QString label_;
    bool isHovering_ = false;
};

// A period's title and active time, which open it, and its three step buttons.
class PeriodHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal spacing = 4;
    static constexpr int minimumSpacer = 8;
    static constexpr const char* hint = "Opens Activity for this period";

    PeriodHeader(const QString& title, int64_t minutes, PopoverGlance::Stepping stepping, const QString& latest,
                 std::function<void(int)> onStep, std::function<void()> onLatest, std::function<void()> action,
                 QWidget* parent = nullptr);

    // "day" for "today", else `latest` without "this ".
    static QString unit(const QString& latest);
    // Previous, next and back-to, in that order.
    static std::array<QString, 3> stepLabels(const QString& latest);
    // "· " and the compact active time.
    static QString minutesText(int64_t minutes);
    static QString accessibilityLabel(const QString& title, int64_t minutes);
    static QFont titleFont();
    static QFont minutesFont();

    QAbstractButton* titleButton() const { return titleButton_; }
    const std::array<StepButton*, 3>& stepButtons() const { return steps_; }

private:
    QAbstractButton* titleButton_;
    std::array<StepButton*, 3> steps_{};
};

}  // namespace morrowlake
