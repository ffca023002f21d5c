#include "App/UI/Kit/TextStyle.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>

#include <array>
#include <mutex>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/KitResources.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

struct StyleMetrics {
    int pixelSize;
    QFont::Weight weight;
};

// The sizes and weights of the macOS text styles.
constexpr std::array<StyleMetrics, 11> metrics{{
    {26, QFont::Normal},    // largeTitle
    {22, QFont::Normal},    // title
    {17, QFont::Normal},    // title2
    {15, QFont::Normal},    // title3
    {13, QFont::Bold},      // headline
    {11, QFont::Normal},    // subheadline
    {13, QFont::Normal},    // body
    {12, QFont::Normal},    // callout
    {10, QFont::Normal},    // footnote
    {10, QFont::Normal},    // caption
    {10, QFont::Medium},    // caption2
}};

constexpr std::array<const char*, 9> bundledFonts{
    ":/fonts/Inter-Light.otf",    ":/fonts/Inter-Regular.otf",  ":/fonts/Inter-Medium.otf",
    ":/fonts/Inter-SemiBold.otf", ":/fonts/Inter-Bold.otf",     ":/fonts/DejaVuSans.ttf",
    ":/fonts/DejaVuSans-Bold.ttf", ":/fonts/DejaVuSansMono.ttf", ":/fonts/DejaVuSansMono-Bold.ttf",
};

void loadFonts() {
    loadKitResources();
    for (const char* path : bundledFonts) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0)
            Log::app().error("The bundled font %{public}s did not load", {path});
    }
}

const char* familyOf(TextStyle::Variant variant) {
    switch (variant) {
        case TextStyle::Variant::standard: return TextStyle::family;
        case TextStyle::Variant::monospacedDigits: return TextStyle::digitsFamily;
        case TextStyle::Variant::monospaced: return TextStyle::monospacedFamily;
    }
    return TextStyle::family;
}

}  // namespace

int TextStyle::pixelSize(Name style) { return metrics.at(style).pixelSize; }

QFont::Weight TextStyle::weight(Name style) { return metrics.at(style).weight; }

QFont TextStyle::font(Name style, Variant variant) { return system(pixelSize(style), weight(style), variant); }

QFont TextStyle::system(int pixelSize, QFont::Weight weight, Variant variant) {
    QFont font;
    font.setFamilies({QString::fromLatin1(familyOf(variant))});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (variant == Variant::monospaced) font.setStyleHint(QFont::Monospace);
    return font;
}

void TextStyle::install() {
    static std::once_flag once;
    std::call_once(once, loadFonts);
    QApplication::setFont(font(body));
}

QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const QFont& Typography::sectionTitle() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::title2), QFont::Normal);
    return font;
}

const QFont& Typography::rowTitle() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::callout), QFont::Medium);
    return font;
}

const QFont& Typography::caption() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::caption), QFont::Normal);
    return font;
}

const QFont& Typography::label() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::caption2), QFont::DemiBold);
    return font;
}

QLabel* plainLabel(const QString& text, const std::optional<QFont>& font, std::optional<Appearance::Label> level,
                   QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (font) label->setFont(*font);
    if (level) foregroundStyle(label, *level);
    return label;
}

void labelStyle(QWidget* view) {
    view->setFont(Typography::label());
    foregroundStyle(view, Appearance::Label::tertiary);
}

}  // namespace morrowlake
