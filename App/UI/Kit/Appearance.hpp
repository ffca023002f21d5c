#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

#include <memory>
#include <optional>

namespace morrowlake {

enum class ColorScheme { light, dark };

// The desktop's own light or dark preference, asked when the application follows it.
class SystemColorScheme {
public:
    virtual ~SystemColorScheme() = default;
    // Nothing when the desktop states no preference or cannot be asked.
    virtual std::optional<ColorScheme> preferred() = 0;
};

// The application's light or dark appearance on the Fusion style: its two palettes, the label
// colours as alphas of the text colour, and the few system colours the views name. Switched at
// run time (the snapshot driver draws every window in both). Main thread only.
class Appearance : public QObject {
    Q_OBJECT
public:
    // `none` follows the desktop's preference, else light.
    enum class Choice { light, dark, none };
    enum class Label { primary, secondary, tertiary, quaternary };

    static Appearance& shared();

    // Sets the application's palette; `changed` follows when the scheme is a new one.
    static void set(Choice choice);
    static Choice choice();
    static ColorScheme scheme();
    static bool isDark() { return scheme() == ColorScheme::dark; }

    // Where `none` asks; the desktop portal unless a test puts another in.
    static void setSystemColorScheme(std::shared_ptr<SystemColorScheme> source);

    // The highlight of the palettes (the theme's accent).
    static void setAccent(const QColor& accent);
    static QColor accent();

    static QColor text(ColorScheme scheme = Appearance::scheme());
    static QColor label(Label level, ColorScheme scheme = Appearance::scheme());
    static QColor windowBackground(ColorScheme scheme = Appearance::scheme());
    static QColor systemRed(ColorScheme scheme = Appearance::scheme());
    static QColor systemOrange(ColorScheme scheme = Appearance::scheme());
    static QPalette palette(ColorScheme scheme, const QColor& accent);

Q_SIGNALS:
    void changed(ColorScheme scheme);

private:
    Appearance() = default;
    void apply();

    Choice choice_ = Choice::none;
    ColorScheme scheme_ = ColorScheme::light;
    QColor accent_;
    std::shared_ptr<SystemColorScheme> system_;
};

// A hierarchical foreground for `view` and everything inside: its text in the label colour of
// `level`, following the light and dark appearance. A disabled view keeps the dimmed colour.
void foregroundStyle(QWidget* view, Appearance::Label level);

}  // namespace morrowlake
