#include "App/UI/Support/HoverDetails.hpp"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MaterialPainter.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"

namespace morrowlake {

namespace {

// How a view finds the target and the surface it carries.
const char* const targetName = "morrowlake-hover-details-target";
const char* const surfaceName = "morrowlake-hover-details-surface";

const Material cardMaterial{.cornerRadius = HoverDetailsCard::cornerRadius, .shadow = true};

const QFont& titleFont() {
    static const QFont font = TextStyle::system(13, QFont::DemiBold);
    return font;
}

const QFont& detailFont() {
    static const QFont font = TextStyle::system(12);
    return font;
}

// Text wrapped to a width, one layout per line of the text, `lineSpacing` between lines.
struct WrappedText {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    qreal height = 0;

    WrappedText(const QString& text, const QFont& font, qreal width, qreal lineSpacing) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        bool first = true;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(width);
                if (!first) height += lineSpacing;
                line.setPosition(QPointF(0, height));
                height += line.height();
                first = false;
            }
            layout->endLayout();
            paragraphs.push_back(std::move(layout));
        }
    }

    void draw(QPainter& painter, QPointF at) const {
        for (const auto& paragraph : paragraphs) paragraph->draw(&painter, at);
    }
};

qreal innerWidth(qreal width) { return std::max<qreal>(0, width - 2 * HoverDetailsCard::padding); }

}  // namespace

// MARK: model

QObject* HoverDetailsModel::singleShotTimer(QObject* owner, std::chrono::milliseconds delay, std::function<void()> elapsed) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    // No tolerance: a coarse timer may fire 5 % early.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(delay);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(elapsed));
    timer->start();
    return timer;
}

HoverDetailsModel::HoverDetailsModel(StartDelay startDelay, QObject* parent)
    : QObject(parent), startDelay_(startDelay ? std::move(startDelay) : StartDelay(singleShotTimer)) {}

bool HoverDetailsModel::pending() const { return !pending_.isNull(); }

void HoverDetailsModel::enter(const QUuid& id, const QString& text, QPointF point, QRectF source) {
    Entry next{id, text, point, source};
    if (activeID_ == id) {
        // The pointer moved inside the active target: the shown card follows at once, a waiting
        // one keeps its delay and shows the latest request.
        request_ = next;
        if (entry.get()) entry = std::move(next);
        return;
    }
    clear();
    if (text.isEmpty()) return;
    activeID_ = id;
    request_ = std::move(next);
    // The wait is the model's child: gone with the model, it never fires into a freed surface.
    pending_ = startDelay_(this, showDelay, [this, id] {
        if (pending_) pending_->deleteLater();
        pending_ = nullptr;
        if (activeID_ == id) entry = request_;
    });
}

void HoverDetailsModel::leave(const QUuid& id) {
    if (activeID_ == id) clear();
}

void HoverDetailsModel::clear() {
    // Deleting the wait cancels it.
    if (pending_) delete pending_.data();
    pending_ = nullptr;
    activeID_.reset();
    request_.reset();
    entry.reset();
}

// MARK: environment

std::optional<ActivityHover> activityHover(const QWidget* view) {
    const ActivityHover* found = ViewEnvironment::find<ActivityHover>(view);
    if (!found || !found->model || !found->space) return std::nullopt;
    // A card is drawn in the surface's own window only.
    if (found->space->window() != view->window()) return std::nullopt;
    return *found;
}

// MARK: target

HoverDetailsTarget::HoverDetailsTarget(QWidget* view) : QObject(view), view_(view) {
    setObjectName(targetName);
    view->setAttribute(Qt::WA_Hover);
    view->installEventFilter(this);
    watchAncestors();
}

HoverDetailsTarget::~HoverDetailsTarget() {
    // The view is being destroyed: only the model asked last is still safe to reach.
    if (asked_) asked_->leave(target_.id);
}

HoverDetailsTarget* HoverDetailsTarget::of(const QWidget* view) {
    return view->findChild<HoverDetailsTarget*>(targetName, Qt::FindDirectChildrenOnly);
}

void HoverDetailsTarget::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    view_->setAccessibleDescription(text);
    if (target_.location) show(*target_.location);
}

void HoverDetailsTarget::setPointerText(PointerText pointerText) { pointerText_ = std::move(pointerText); }

void HoverDetailsTarget::setHit(Hit hit) { hit_ = std::move(hit); }

std::optional<QRectF> HoverDetailsTarget::frameInSpace(const ActivityHover& hover) const {
    if (!hover.space) return std::nullopt;
    return QRectF(QPointF(view_->mapTo(hover.space, QPoint(0, 0))), QSizeF(view_->size()));
}

void HoverDetailsTarget::show(QPointF at) {
    std::optional<ActivityHover> hover = activityHover(view_);
    HoverDetailsModel* model = hover ? hover->model.data() : nullptr;
    // The size the view has now: the stored frame may not have had its first report yet.
    const QSizeF size = view_->size();
    std::optional<HoverDetailsHit> hit;
    if (hit_) {
        hit = hit_(at, size);
        if (!hit) {
            // A gap between parts.
            if (model) model->leave(target_.id);
            return;
        }
    }
    if (!model) return;
    const QPointF origin = frameInSpace(*hover).value_or(QRectF()).topLeft();
    QString text = text_;
    if (hit) {
        text = hit->text;
    } else if (pointerText_) {
        text = pointerText_(at, size) + QLatin1Char('\n') + text_;
    }
    const QRectF source = hit ? hit->source.translated(origin) : QRectF(origin, size);
    asked_ = model;
    model->enter(target_.id, text, at + origin, source);
}

void HoverDetailsTarget::leaveModel() {
    if (std::optional<ActivityHover> hover = activityHover(view_)) {
        hover->model->leave(target_.id);
    } else if (asked_) {
        asked_->leave(target_.id);
    }
}

void HoverDetailsTarget::watchAncestors() {
    for (const QPointer<QWidget>& ancestor : ancestors_)
        if (ancestor) ancestor->removeEventFilter(this);
    ancestors_.clear();
    // A scroll or a relayout moves a parent, not the view: its frame in the surface changes all
    // the same. Every parent up to the window, which may itself be put into another later.
    for (QWidget* ancestor = view_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        ancestors_.emplace_back(ancestor);
        if (ancestor->isWindow()) break;
    }
}

void HoverDetailsTarget::geometryChanged() {
    std::optional<ActivityHover> hover = activityHover(view_);
    if (!hover) return;
    std::optional<QRectF> frame = frameInSpace(*hover);
    if (!frame) return;
    if (*frame != target_.frame) hover->model->leave(target_.id);
    target_.frame = *frame;
}

bool HoverDetailsTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == view_) {
        switch (type) {
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
                target_.location = static_cast<QHoverEvent*>(event)->position();
                show(*target_.location);
                break;
            case QEvent::HoverLeave:
                target_.location.reset();
                leaveModel();
                break;
            case QEvent::Move:
            case QEvent::Resize: geometryChanged(); break;
            case QEvent::Hide: leaveModel(); break;
            case QEvent::ParentChange:
                watchAncestors();
                geometryChanged();
                break;
            default: break;
        }
    } else if (type == QEvent::Move) {
        // A window's own moves change nothing inside it.
        if (!static_cast<QWidget*>(watched)->isWindow()) geometryChanged();
    } else if (type == QEvent::ParentChange) {
        watchAncestors();
        geometryChanged();
    }
    return QObject::eventFilter(watched, event);
}

// MARK: card

HoverDetailsCard::Parts HoverDetailsCard::parts(const QString& text) {
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    if (lineFeed < 0) return {text, std::nullopt};
    return {text.left(lineFeed), text.mid(lineFeed + 1)};
}

QSizeF HoverDetailsCard::size(const QString& text, qreal width) {
    const Parts split = parts(text);
    const qreal inner = innerWidth(width);
    qreal height = WrappedText(split.title, titleFont(), inner, 0).height;
    if (split.detail) height += spacing + WrappedText(*split.detail, detailFont(), inner, detailLineSpacing).height;
    return QSizeF(width, std::ceil(height + 2 * padding));
}

HoverDetailsCard::HoverDetailsCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(identifier));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HoverDetailsCard::setContent(const QString& text, qreal width) {
    if (text == text_ && width == width_) return;
    text_ = text;
    width_ = width;
    panel_ = size(text, width);
    setAccessibleName(text);
    resize(sizeHint());
    update();
}

QRectF HoverDetailsCard::panelRect() const {
    const QMargins margins = MaterialPainter::shadowMargins(cardMaterial);
    return QRectF(QPointF(margins.left(), margins.top()), panel_);
}

QSize HoverDetailsCard::sizeHint() const {
    const QMargins margins = MaterialPainter::shadowMargins(cardMaterial);
    return QSize(static_cast<int>(std::ceil(panel_.width())), static_cast<int>(std::ceil(panel_.height()))).grownBy(margins);
}

void HoverDetailsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF panel = panelRect();
    // A child of the window, so whatever lies under it is drawn: always see-through.
    MaterialPainter::paint(painter, panel, cardMaterial, true);
    const Parts split = parts(text_);
    const qreal inner = innerWidth(width_);
    const QPointF content = panel.topLeft() + QPointF(padding, padding);
    WrappedText title(split.title, titleFont(), inner, 0);
    painter.setPen(Appearance::label(Appearance::Label::primary));
    title.draw(painter, content);
    if (split.detail) {
        painter.setPen(Appearance::label(Appearance::Label::secondary));
        WrappedText(*split.detail, detailFont(), inner, detailLineSpacing)
            .draw(painter, content + QPointF(0, title.height + spacing));
    }
}

// MARK: overlay

HoverDetailsOverlay::HoverDetailsOverlay(HoverDetailsModel& model, qreal maxWidth, QWidget* parent)
    : QWidget(parent), model_(&model), maxWidth_(maxWidth), card_(new HoverDetailsCard(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    card_->hide();
    hide();
    connect(&model, &HoverDetailsModel::entryChanged, this, &HoverDetailsOverlay::refresh);
}

qreal HoverDetailsOverlay::cardWidth(qreal containerWidth, qreal maxWidth) {
    return std::max<qreal>(0, std::min(containerWidth - 2 * margin, maxWidth));
}

QPointF HoverDetailsOverlay::origin(const HoverDetailsModel::Entry& entry, QSizeF container) const {
    return origin(entry, container, cardSize_);
}

QPointF HoverDetailsOverlay::origin(const HoverDetailsModel::Entry& entry, QSizeF container, QSizeF cardSize) {
    const qreal w = cardSize.width();
    const qreal h = cardSize.height();
    const QRectF& s = entry.source;
    // The left and top margins win in a container too small for the card.
    qreal x = std::max(margin, std::min(entry.point.x() + 14, container.width() - w - margin));
    qreal y = std::max(margin, std::min(entry.point.y() + 18, container.height() - h - margin));
    if (!QRectF(x, y, w, h).intersects(s)) return {x, y};
    if (qreal above = s.top() - h - margin; above >= margin) return {x, above};
    if (qreal left = s.left() - w - margin; left >= margin) return {left, y};
    if (qreal below = s.bottom() + margin; below + h <= container.height() - margin) return {x, below};
    return {x, y};
}

void HoverDetailsOverlay::resizeEvent(QResizeEvent*) { refresh(); }

void HoverDetailsOverlay::refresh() {
    const std::optional<HoverDetailsModel::Entry> entry = model_ ? model_->entry.get() : std::nullopt;
    const qreal width = cardWidth(this->width(), maxWidth_);
    // A container narrower than the margins has no room for a card.
    if (!entry || width <= 0) {
        card_->hide();
        hide();
        return;
    }
    card_->setContent(entry->text, width);
    // Measured before it is placed, so the card never shows at the size of the one before.
    cardSize_ = card_->panelSize();
    const QPointF at = origin(*entry, size());
    card_->move((at - card_->panelRect().topLeft()).toPoint());
    card_->show();
    show();
    raise();
}

// MARK: surface

HoverDetailsSurface::HoverDetailsSurface(QWidget* root, qreal maxWidth)
    : QObject(root), root_(root), maxWidth_(maxWidth), model_(new HoverDetailsModel({}, this)) {
    setObjectName(surfaceName);
    overlay_ = new HoverDetailsOverlay(*model_, maxWidth, root);
    overlay_->setGeometry(root->rect());
    ViewEnvironment::set(root, ActivityHover{model_, root});
    root->installEventFilter(this);
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) model_->clear();
    });
}

HoverDetailsSurface* HoverDetailsSurface::of(const QWidget* root) {
    return root->findChild<HoverDetailsSurface*>(surfaceName, Qt::FindDirectChildrenOnly);
}

bool HoverDetailsSurface::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == root_->window()) {
        // Cleared, and passed on: the sheet or popover behind the card gets its Escape too.
        model_->clear();
    } else if (watched == root_) {
        switch (type) {
            case QEvent::Resize: overlay_->setGeometry(root_->rect()); break;
            case QEvent::ChildAdded:
                // Views added later stack above the overlay unless it rises again.
                if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) overlay_->raise();
                break;
            case QEvent::Hide: model_->clear(); break;
            default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// MARK: view extensions

namespace {
HoverDetailsTarget* targetOf(QWidget* view) {
    HoverDetailsTarget* target = HoverDetailsTarget::of(view);
    return target ? target : new HoverDetailsTarget(view);
}
}  // namespace

HoverDetailsTarget* hoverDetails(QWidget* view, const QString& text, HoverDetailsTarget::PointerText pointerText) {
    HoverDetailsTarget* target = targetOf(view);
    target->setHit({});
    target->setPointerText(std::move(pointerText));
    target->setText(text);
    return target;
}

HoverDetailsTarget* hoverDetails(QWidget* view, const QString& text, HoverDetailsTarget::Hit hit) {
    HoverDetailsTarget* target = targetOf(view);
    target->setPointerText({});
    target->setHit(std::move(hit));
    target->setText(text);
    return target;
}

HoverDetailsSurface* hoverDetailsSurface(QWidget* view, qreal maxWidth) {
    if (HoverDetailsSurface* existing = HoverDetailsSurface::of(view)) return existing;
    return new HoverDetailsSurface(view, maxWidth);
}

}  // namespace morrowlake
