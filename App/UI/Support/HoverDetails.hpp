#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "App/Shell/Observed.hpp"

namespace morrowlake {

// What a target made of many parts (a canvas of cells) reports for the part under the pointer.
struct HoverDetailsHit {
    QString text;
    QRectF source;  // in the target's own coordinates

    bool operator==(const HoverDetailsHit&) const = default;
};

// The one card of a surface: which target owns the hover, what it asked for and what shows.
// A new target's card shows only after a short rest of the pointer; moves inside the active
// target replace its request without restarting the wait. Main thread only.
class HoverDetailsModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds showDelay{150};

    struct Entry {
        QUuid id;      // the target
        QString text;  // first line the title, further lines the detail
        QPointF point;  // the pointer, in the surface's coordinates
        QRectF source;  // what is being explained, in the surface's coordinates

        bool operator==(const Entry&) const = default;
    };

    // Starts the wait before a card shows: calls `elapsed` once after `delay`, unless the object
    // it returns (a child of `owner`) is deleted first. A single-shot timer unless a test puts
    // a clock of its own in.
    using StartDelay =
        std::function<QObject*(QObject* owner, std::chrono::milliseconds delay, std::function<void()> elapsed)>;
    static QObject* singleShotTimer(QObject* owner, std::chrono::milliseconds delay, std::function<void()> elapsed);

    explicit HoverDetailsModel(StartDelay startDelay = singleShotTimer, QObject* parent = nullptr);

    // What the card shows now; nothing = no card. The only field that notifies.
    Observed<std::optional<Entry>> entry{[this] { Q_EMIT entryChanged(); }};

    const std::optional<QUuid>& activeID() const { return activeID_; }
    const std::optional<Entry>& request() const { return request_; }
    // The delayed show, while it runs.
    bool pending() const;

    void enter(const QUuid& id, const QString& text, QPointF point, QRectF source);
    // Gives the hover up when `id` owns it; a late leave of another target changes nothing.
    void leave(const QUuid& id);
    void clear();

Q_SIGNALS:
    void entryChanged();

private:
    StartDelay startDelay_;
    std::optional<QUuid> activeID_;
    std::optional<Entry> request_;
    QPointer<QObject> pending_;
};

// The environment value `activityHover`: the model of the nearest surface and the widget whose
// coordinates are the surface's space, "morrowlake-activity-details".
struct ActivityHover {
    QPointer<HoverDetailsModel> model;
    QPointer<QWidget> space;
};

// The surface that serves `view`: the nearest one above it, in the same window. None outside
// every surface.
std::optional<ActivityHover> activityHover(const QWidget* view);

// A view that has details: reports the pointer's entry, moves and exit to the nearest surface's
// model. It lives on the view (its child) and watches it and its parents up to the surface, so
// a view that moves or resizes under the pointer, a scroll included, loses its card.
class HoverDetailsTarget : public QObject {
    Q_OBJECT
public:
    // The card's first line from where the pointer rests (location and target size).
    using PointerText = std::function<QString(QPointF location, QSizeF size)>;
    // The part under the pointer; none in a gap between parts.
    using Hit = std::function<std::optional<HoverDetailsHit>(QPointF location, QSizeF size)>;

    // Identity and last geometry; written often, never redraws anything.
    struct Target {
        QUuid id = QUuid::createUuid();
        QRectF frame;  // in the surface's space; zero until the first geometry report
        std::optional<QPointF> location;  // the pointer in the view's coordinates, while inside
    };

    explicit HoverDetailsTarget(QWidget* view);
    ~HoverDetailsTarget() override;

    // The target already on `view`, if any.
    static HoverDetailsTarget* of(const QWidget* view);

    const QString& text() const { return text_; }
    // Also the view's accessibility hint. A card that shows takes the new text at once.
    void setText(const QString& text);
    void setPointerText(PointerText pointerText);
    void setHit(Hit hit);
    const Target& target() const { return target_; }

    // Asks for the card of the pointer at `at`, in the view's coordinates.
    void show(QPointF at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    void geometryChanged();
    std::optional<QRectF> frameInSpace(const ActivityHover& hover) const;
    void leaveModel();

    QWidget* view_;
    QString text_;
    PointerText pointerText_;
    Hit hit_;
    Target target_;
    // The model asked last, to give the hover up when the view goes away.
    QPointer<HoverDetailsModel> asked_;
    std::vector<QPointer<QWidget>> ancestors_;
};

// The card: the title and, under it, the detail, on the regular material.
class HoverDetailsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal padding = 12;
    static constexpr qreal spacing = 8;
    static constexpr qreal detailLineSpacing = 3;
    static constexpr qreal cornerRadius = 10;
    static constexpr const char* identifier = "activity-hover-details";

    struct Parts {
        QString title;
        std::optional<QString> detail;

        bool operator==(const Parts&) const = default;
    };
    // The first line is the title; the lines after it, when any, the detail.
    static Parts parts(const QString& text);
    // The panel's size for `text` at `width`: exactly `width` wide, as tall as the wrapped text.
    static QSizeF size(const QString& text, qreal width);

    explicit HoverDetailsCard(QWidget* parent = nullptr);

    // Rebuilt only when the text or the width changes.
    void setContent(const QString& text, qreal width);
    const QString& text() const { return text_; }
    qreal cardWidth() const { return width_; }
    // The panel's rectangle inside the widget (the margins around it hold the shadow).
    QRectF panelRect() const;
    QSizeF panelSize() const { return panel_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    qreal width_ = -1;
    QSizeF panel_;
};

// Draws the card over the whole surface, never taking the pointer from the targets beneath it.
class HoverDetailsOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF initialCardSize{260, 160};
    static constexpr qreal margin = 8;

    HoverDetailsOverlay(HoverDetailsModel& model, qreal maxWidth, QWidget* parent);

    // The card's last measured size.
    QSizeF cardSize() const { return cardSize_; }
    // Where the card's top-left corner goes: beside the pointer, inside the container, and off
    // its source when there is room above, to the left or below.
    QPointF origin(const HoverDetailsModel::Entry& entry, QSizeF container) const;
    static QPointF origin(const HoverDetailsModel::Entry& entry, QSizeF container, QSizeF cardSize);
    // The smaller of container − 16 and `maxWidth`, never below 0.
    static qreal cardWidth(qreal containerWidth, qreal maxWidth);

    HoverDetailsCard* card() const { return card_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<HoverDetailsModel> model_;
    qreal maxWidth_;
    QSizeF cardSize_ = initialCardSize;
    HoverDetailsCard* card_;
};

// Installed once at the root of a window or popover: owns the model its targets find, and the
// overlay raised over the root. Escape (passed on to the window too), the application going
// inactive and the root hiding clear the card.
class HoverDetailsSurface : public QObject {
    Q_OBJECT
public:
    HoverDetailsSurface(QWidget* root, qreal maxWidth);

    static HoverDetailsSurface* of(const QWidget* root);

    qreal maxWidth() const { return maxWidth_; }
    HoverDetailsModel& model() { return *model_; }
    HoverDetailsOverlay* overlay() const { return overlay_; }
    QWidget* root() const { return root_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* root_;
    qreal maxWidth_;
    HoverDetailsModel* model_;
    HoverDetailsOverlay* overlay_;
};

// Makes `view` a target (or updates the one it has) with a static text and an optional text
// from the pointer's place.
HoverDetailsTarget* hoverDetails(QWidget* view, const QString& text, HoverDetailsTarget::PointerText pointerText = {});
// Makes `view` a target whose parts each have their own text.
HoverDetailsTarget* hoverDetails(QWidget* view, const QString& text, HoverDetailsTarget::Hit hit);
// Installs a surface on `view`, cards at most `maxWidth` wide.
HoverDetailsSurface* hoverDetailsSurface(QWidget* view, qreal maxWidth);

}  // namespace morrowlake
