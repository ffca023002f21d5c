#pragma once

// The view tests' Qt: one QApplication on the offscreen platform, in a fixed time zone and
// language, with the kit's bundled fonts, the Fusion style and the light appearance, so a view
// draws the same pixels and texts on every machine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <ctime>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake::testing {

inline QApplication& widgetApplication() {
    static QApplication* application = [] {
        // Before Qt reads them; a test never draws on a real display.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LANGUAGE");
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        TextStyle::install();
        Appearance::set(Appearance::Choice::light);
        // Gone before the leak check, with the fonts it gave fontconfig.
        struct Ending : ::testing::Environment {
            QApplication* application;
            explicit Ending(QApplication* application) : application(application) {}
            void TearDown() override { delete application; }
        };
        ::testing::AddGlobalTestEnvironment(new Ending(made));
        return made;
    }();
    return *application;
}

// Turns the loop until nothing more is queued (a few rounds: posted events post more).
inline void processWidgetEvents() {
    for (int round = 0; round < 16; ++round) {
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What the snapshot writer and the golden images see: the widget drawn at `scale` pixels per
// point on a transparent image. Without `DrawWindowBackground` in `flags`, a top-level widget
// leaves out the window colour it paints first, so its own colours can be read back.
inline QImage renderWidget(QWidget& widget, qreal scale = 2,
                           QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren) {
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), flags);
    return image;
}

// A picture that must not depend on where the test runs (its temporary folder, the test
// program's path): `from` replaced by `to` in every label and plain text view under `root`, just
// before it is drawn.
inline void replaceShownText(QWidget& root, const QString& from, const QString& to) {
    QList<QLabel*> labels = root.findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(&root)) labels.append(label);
    for (QLabel* label : labels)
        if (label->text().contains(from)) label->setText(QString(label->text()).replace(from, to));
    for (QPlainTextEdit* edit : root.findChildren<QPlainTextEdit*>())
        if (edit->toPlainText().contains(from)) edit->setPlainText(edit->toPlainText().replace(from, to));
}

// A first base for a view test over the model fixture: the QApplication exists before the
// fixture asks for its Qt application, which then reuses it.
struct WidgetApplicationFirst {
    WidgetApplicationFirst() { widgetApplication(); }
};

class WidgetTest : public ::testing::Test {
protected:
    // Before any member: a member that needs the loop (manual delays, a model) finds this one.
    WidgetTest() { widgetApplication(); }
    void SetUp() override {
        widgetApplication();
        // The built-in accent, whatever theme a test before left in the application's palette
        // (a settings accent is read in another colour space and differs a little).
        Appearance::setAccent(QColor());
        Appearance::set(Appearance::Choice::light);
    }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        processWidgetEvents();
        Appearance::set(Appearance::Choice::light);
    }
};

}  // namespace morrowlake::testing
