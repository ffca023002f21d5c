#include "App/UI/Glance/GlanceSection.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVBoxLayout>

#include <mutex>

#include "App/UI/Design/Typography.hpp"

namespace morrowlake {

namespace {

const char* const headingName = "glance-section-heading";

// The title speaks as a heading, so a screen reader can jump from section to section.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* headingInterface(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || label->objectName() != QLatin1String(headingName)) return nullptr;
    return new HeadingAccessible(label);
}

QFont titleFont() {
    QFont font = Typography::caption();
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

GlanceSection::GlanceSection(const QString& title, std::initializer_list<QWidget*> content, QWidget* parent)
    : QWidget(parent), stack_(new QVBoxLayout(this)) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(headingInterface); });
    // Named before it has a text: with accessibility on, the text's change already asks for the
    // label's interface, which is then kept.
    title_ = new QLabel;
    title_->setObjectName(headingName);
    title_->setTextFormat(Qt::PlainText);
    title_->setText(title);
    title_->setFont(titleFont());
    foregroundStyle(title_, Appearance::Label::secondary);
    setAccessibleName(title);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(spacing);
    stack_->addWidget(title_, 0, Qt::AlignLeading);
    for (QWidget* view : content) addContent(view);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

QString GlanceSection::title() const { return title_->text(); }

void GlanceSection::addContent(QWidget* view) {
    // A view that grows takes the full width; one of a fixed width stands at the leading edge
    // (a layout would centre it).
    const bool grows = view->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
    stack_->addWidget(view, 0, grows ? Qt::Alignment() : Qt::AlignLeading);
}

}  // namespace morrowlake
