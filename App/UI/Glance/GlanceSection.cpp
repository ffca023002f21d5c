#include "App/UI/Glance/GlanceSection.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/Accessibility.hpp"

namespace morrowlake {

namespace {

const char* const headingName = "glance-section-heading";

QFont titleFont() {
    QFont font = Typography::caption();
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

GlanceSection::GlanceSection(const QString& title, std::initializer_list<QWidget*> content, QWidget* parent)
    : QWidget(parent), stack_(new QVBoxLayout(this)) {
    title_ = new QLabel;
    title_->setObjectName(headingName);
    Accessibility::markHeading(title_);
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
