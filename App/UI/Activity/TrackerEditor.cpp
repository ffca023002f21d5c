#include "App/UI/Activity/TrackerEditor.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/Activity/TrackerEditorRules.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/DestructiveStyle.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Support/HoverDetails.hpp"

namespace morrowlake {

namespace {


QLabel* textLabel(const QString& text, TextStyle::Name style, Appearance::Label level, QWidget* parent,
                  QFont::Weight weight = QFont::Normal) {
    QFont font = TextStyle::font(style);
    if (weight != QFont::Normal) font.setWeight(weight);
    QLabel* label = plainLabel(text, font, level, parent);
    label->setWordWrap(true);
    return label;
}

constexpr int padding = 8;
constexpr int symbolWidth = 18;

}  // namespace

TrackerLaneListModel::TrackerLaneListModel(bool selectedList, QObject* parent)
    : QAbstractListModel(parent), selectedList_(selectedList) {}

void TrackerLaneListModel::setEntries(const std::vector<TrackerEntry>& entries,
                                      const std::unordered_set<std::string>& selected) {
    if (entries == entries_) {
        // Only the marks can differ: repaint without a reset, so the scroll stays.
        if (selected != selected_) {
            selected_ = selected;
            if (!entries_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {selectedRole, symbolRole});
        }
        return;
    }
    beginResetModel();
    entries_ = entries;
    selected_ = selected;
    endResetModel();
}

int TrackerLaneListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant TrackerLaneListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TrackerEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    const bool isSelected = selectedList_ || selected_.contains(entry.id());
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(entry.shownLabel());
        case Qt::AccessibleTextRole:
            return QString::fromStdString(selectedList_ ? TrackerEditorRules::selectedRowLabel(entry)
                                                        : TrackerEditorRules::searchRowLabel(entry, isSelected));
        case selectedRole: return isSelected;
        case symbolRole:
            return selectedList_ ? QStringLiteral("xmark.circle")
                                 : (isSelected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("plus.circle"));
        case entryRole: return index.row();
        default: return {};
    }
}

TrackerLaneDelegate::TrackerLaneDelegate(bool selectedList, QObject* parent)
    : QStyledItemDelegate(parent), selectedList_(selectedList) {
    // Every row has one of two heights; a whole catalogue asks for them thousands of times.
    const int spacing = selectedList ? 6 : 4;
    withoutPath_ = QFontMetrics(TextStyle::font(TextStyle::callout)).height() + 3 +
                   QFontMetrics(TextStyle::font(TextStyle::caption)).height() + 2 * padding + spacing;
    withPath_ = withoutPath_ + 3 + QFontMetrics(TextStyle::font(TextStyle::caption2, TextStyle::Variant::monospaced)).height();
}

QSize TrackerLaneDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const TrackerLaneListModel*>(index.model());
    const TrackerEntry& entry = model->entries()[static_cast<std::size_t>(index.row())];
    // The list's spacing between rows is part of each row's height.
    return {option.rect.width(), TrackerEditorRules::showsPath(entry.kind) ? withPath_ : withoutPath_};
}

void TrackerLaneDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const TrackerLaneListModel*>(index.model());
    const TrackerEntry& entry = model->entries()[static_cast<std::size_t>(index.row())];
    const QColor accent = Theme::of(option.widget).accent.sRGB();
    const QColor secondary = Appearance::label(Appearance::Label::secondary);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -(selectedList_ ? 6 : 4));
    if (selectedList_) {
        QColor fill = accent;
        fill.setAlphaF(0.08);
        QPainterPath path;
        path.addRoundedRect(row, 8, 8);
        painter->fillPath(path, fill);
    }
    const QRectF inner = row.adjusted(padding, padding, -padding, -padding);
    const QFont callout = TextStyle::font(TextStyle::callout);
    const QFont caption = TextStyle::font(TextStyle::caption);
    const QFont path = TextStyle::font(TextStyle::caption2, TextStyle::Variant::monospaced);
    const int calloutHeight = QFontMetrics(callout).height();
    SymbolIcon::paint(*painter, QRectF(inner.left() + 1, inner.top() + 1, 16, 16), entry.symbol(), secondary);
    const QString action = index.data(TrackerLaneListModel::symbolRole).toString();
    const QRectF actionRect(inner.right() - 16, inner.top() + 1, 16, 16);
    SymbolIcon::paint(*painter, actionRect, action.toStdString(), accent);
    const qreal textLeft = inner.left() + symbolWidth + 8;
    const qreal textWidth = std::max<qreal>(0, actionRect.left() - 8 - textLeft);
    qreal y = inner.top();
    painter->setFont(callout);
    painter->setPen(Appearance::text());
    painter->drawText(QRectF(textLeft, y, textWidth, calloutHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(callout).elidedText(QString::fromStdString(entry.shownLabel()), Qt::ElideMiddle,
                                                       static_cast<int>(textWidth)));
    y += calloutHeight + 3;
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRectF(textLeft, y, textWidth, QFontMetrics(caption).height()), Qt::AlignLeft | Qt::AlignVCenter,
                      qtText(TrackerEntry::title(entry.kind)));
    if (TrackerEditorRules::showsPath(entry.kind)) {
        y += QFontMetrics(caption).height() + 3;
        painter->setFont(path);
        painter->drawText(QRectF(textLeft, y, textWidth, QFontMetrics(path).height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(path).elidedText(QString::fromStdString(entry.value), Qt::ElideMiddle,
                                                        static_cast<int>(textWidth)));
    }
    painter->restore();
}

QString TrackerEditor::entryLabel(const TrackerEntry& entry, std::string_view symbol) {
    QStringList lines{QString::fromStdString(entry.shownLabel()), qtText(TrackerEntry::title(entry.kind))};
    if (TrackerEditorRules::showsPath(entry.kind)) lines << QString::fromStdString(entry.value);
    return qtText(entry.symbol()) + " " + lines.join('\n') + " " + qtText(symbol);
}

TrackerEditor::TrackerEditor(ActivityModel& pane, std::function<bool()> isVisible, QWidget* parent)
    : QWidget(parent), pane(pane), isVisible(std::move(isVisible)), catalogTimer_(new QTimer(this)) {
    build();
    catalogTimer_->setInterval(std::chrono::milliseconds(TrackerEditorRules::catalogInterval));
    // The platform may run it up to 3 s late; coarse timers allow 5 %, which is 1.5 s here.
    catalogTimer_->setTimerType(Qt::CoarseTimer);
    connect(catalogTimer_, &QTimer::timeout, this, &TrackerEditor::catalogTick);
    visibilityChanged();
    connect(&pane, &ActivityModel::changed, this, [this](ActivityModel::Field field) {
        switch (field) {
            case ActivityModel::Field::editingTracker:
            case ActivityModel::Field::draftName:
            case ActivityModel::Field::draftEntries:
            case ActivityModel::Field::saveError: refreshDraft(); break;
            default: break;
        }
    });
    connect(&pane.discovery, &TrackerDiscoveryModel::changed, this, [this](TrackerDiscoveryModel::Field field) {
        // The rows change only with the matches; the flags and the text change the texts alone.
        refreshSearch(field == TrackerDiscoveryModel::Field::matches);
    });
    refresh();
}

TrackerEditor::~TrackerEditor() {
    if (confirmation_) confirmation_->deleteLater();
}

void TrackerEditor::build() {
    setObjectName("tracker-editor");
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    title_ = textLabel({}, TextStyle::title2, Appearance::Label::primary, this, QFont::DemiBold);
    header->addWidget(title_);
    header->addWidget(textLabel("Combine any recorded lanes in one tracker: apps, websites, projects, folders, agents, "
                                "networks and devices.",
                                TextStyle::callout, Appearance::Label::secondary, this));
    column->addLayout(header);

    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(6);
    nameColumn->addWidget(textLabel("Name", TextStyle::callout, Appearance::Label::primary, this, QFont::Medium));
    name_ = new QLineEdit(this);
    name_->setPlaceholderText("e.g. Client A");
    Accessibility{.identifier = "tracker-name", .label = "Tracker name", .hint = {}, .help = {}}.applyTo(name_);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { this->pane.draftName = text.toStdString(); });
    nameColumn->addWidget(name_);
    column->addLayout(nameColumn);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(20);
    auto* searchColumn = new QVBoxLayout;
    searchColumn->setSpacing(10);
    searchColumn->addWidget(textLabel("Find lanes", TextStyle::headline, Appearance::Label::primary, this));
    search_ = new QLineEdit(this);
    search_->setPlaceholderText("Search anything\u2026");
    Accessibility{.identifier = "tracker-search",
                  .label = "Search apps, websites, projects, folders, agents, networks and devices",
                  .hint = {},
                  .help = {}}
        .applyTo(search_);
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { this->pane.setSearch(text.toStdString()); });
    searchColumn->addWidget(search_);
    searchColumn->addWidget(textLabel("Try Slack, Codex, Wi-Fi, or a client name. Searches all recorded history.",
                                      TextStyle::caption, Appearance::Label::secondary, this));
    auto* statusRow = new QHBoxLayout;
    status_ = textLabel({}, TextStyle::caption, Appearance::Label::secondary, this);
    status_->setObjectName("tracker-search-status");
    addAll_ = new QPushButton("Add all", this);
    addAll_->setFont(TextStyle::font(TextStyle::caption));
    addAll_->setAutoDefault(false);
    Accessibility{.identifier = "tracker-add-all", .label = "Add all matching lanes", .hint = {}, .help = {}}.applyTo(addAll_);
    connect(addAll_, &QPushButton::clicked, this, &TrackerEditor::addAll);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(addAll_);
    searchColumn->addLayout(statusRow);
    errorRow_ = new QWidget(this);
    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    error_ = new MessageLine(MessageLine::Kind::error, TextStyle::font(TextStyle::caption), errorRow_);
    auto* retry = new QPushButton("Try again", errorRow_);
    retry->setFont(TextStyle::font(TextStyle::caption));
    retry->setAutoDefault(false);
    Accessibility{.identifier = {}, .label = "Retry loading recorded lanes", .hint = {}, .help = {}}.applyTo(retry);
    connect(retry, &QPushButton::clicked, this, [this] { this->pane.requestCatalog(); });
    errorLayout->addWidget(error_, 1, Qt::AlignTop);
    errorLayout->addWidget(retry, 0, Qt::AlignTop);
    searchColumn->addWidget(errorRow_);

    const auto makeList = [this](bool selectedList, TrackerLaneListModel*& model, const char* identifier) {
        auto* view = new QListView(this);
        view->setObjectName(identifier);
        model = new TrackerLaneListModel(selectedList, view);
        view->setModel(model);
        view->setItemDelegate(new TrackerLaneDelegate(selectedList, view));
        view->setFrameShape(QFrame::NoFrame);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setMouseTracking(true);
        view->viewport()->setAttribute(Qt::WA_Hover);
        view->viewport()->setAutoFillBackground(false);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        connect(view, &QListView::clicked, this, [this, model](const QModelIndex& index) {
            if (!index.isValid()) return;
            // A copy: the toggle redraws the list, which replaces its entries.
            const TrackerEntry entry = model->entries()[static_cast<std::size_t>(index.row())];
            this->pane.toggle(entry);
        });
        hoverDetails(view->viewport(), {}, [view, model](QPointF location, QSizeF) -> std::optional<HoverDetailsHit> {
            const QModelIndex index = view->indexAt(location.toPoint());
            if (!index.isValid()) return std::nullopt;
            const TrackerEntry& entry = model->entries()[static_cast<std::size_t>(index.row())];
            return HoverDetailsHit{QString::fromStdString(TrackerEditorRules::hoverText(entry)), view->visualRect(index)};
        });
        return view;
    };
    matches_ = makeList(false, matchModel_, "tracker-matches");
    searchColumn->addWidget(matches_, 1);
    emptyMatches_ = textLabel({}, TextStyle::callout, Appearance::Label::secondary, this);
    emptyMatches_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyMatches_->setContentsMargins(0, 24, 0, 24);
    emptyMatches_->setObjectName("tracker-matches-empty");
    searchColumn->addWidget(emptyMatches_, 1);
    lists->addLayout(searchColumn, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    foregroundStyle(divider, Appearance::Label::quaternary);
    lists->addWidget(divider);

    auto* selectedPanel = new QWidget(this);
    selectedPanel->setFixedWidth(260);
    auto* selectedColumn = new QVBoxLayout(selectedPanel);
    selectedColumn->setContentsMargins(0, 0, 0, 0);
    selectedColumn->setSpacing(10);
    auto* selectedHeader = new QHBoxLayout;
    selectedHeader->addWidget(textLabel("Selected lanes", TextStyle::headline, Appearance::Label::primary, selectedPanel));
    count_ = textLabel({}, TextStyle::caption, Appearance::Label::secondary, selectedPanel);
    count_->setObjectName("tracker-selected-count");
    selectedHeader->addWidget(count_);
    selectedHeader->addStretch(1);
    selectedColumn->addLayout(selectedHeader);
    emptySelection_ = new QWidget(selectedPanel);
    auto* emptyColumn = new QVBoxLayout(emptySelection_);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto* stack = new QLabel(emptySelection_);
    const int symbolSize = QFontMetrics(TextStyle::font(TextStyle::title)).height();
    stack->setPixmap(SymbolIcon::pixmap("square.stack.3d.up", {symbolSize, symbolSize},
                                        Appearance::label(Appearance::Label::tertiary), devicePixelRatioF()));
    stack->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(stack);
    QLabel* hint = textLabel("Add matching lanes to build your tracker.", TextStyle::callout, Appearance::Label::secondary,
                             emptySelection_);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch(1);
    selectedColumn->addWidget(emptySelection_, 1);
    selected_ = makeList(true, selectedModel_, "tracker-selected");
    selectedColumn->addWidget(selected_, 1);
    lists->addWidget(selectedPanel);
    auto* listsBox = new QWidget(this);
    listsBox->setFixedHeight(340);
    lists->setContentsMargins(0, 0, 0, 0);
    listsBox->setLayout(lists);
    column->addWidget(listsBox);

    column->addWidget(textLabel("Tracks time on any selected lane. Overlapping time counts once. File changes are counted "
                                "separately.",
                                TextStyle::caption, Appearance::Label::secondary, this));
    saveError_ = new MessageLine(MessageLine::Kind::error, TextStyle::font(TextStyle::callout), this);
    saveError_->setObjectName("tracker-save-error");
    column->addWidget(saveError_);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    foregroundStyle(rule, Appearance::Label::quaternary);
    column->addWidget(rule);

    auto* buttons = new QHBoxLayout;
    delete_ = new QPushButton("Delete tracker\u2026", this);
    delete_->setAutoDefault(false);
    Accessibility{.identifier = "delete-tracker", .label = "Delete this tracker", .hint = {}, .help = {}}.applyTo(delete_);
    destructiveStyle(delete_);
    connect(delete_, &QPushButton::clicked, this, &TrackerEditor::askDelete);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setAutoDefault(false);
    cancel_->setObjectName("cancel-tracker");
    connect(cancel_, &QPushButton::clicked, this, [this] { this->pane.cancelEditing(); });
    save_ = new QPushButton("Save tracker", this);
    save_->setObjectName("save-tracker");
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &TrackerEditor::save);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
}

bool TrackerEditor::searchFocused() const { return search_->hasFocus(); }

void TrackerEditor::refresh() {
    refreshDraft();
    refreshSearch();
}

void TrackerEditor::refreshDraft() {
    const bool existing = pane.editingTracker.get().has_value();
    title_->setText(existing ? TrackerEditorRules::editTitle : TrackerEditorRules::newTitle);
    delete_->setVisible(existing);
    const QString name = QString::fromStdString(pane.draftName);
    if (name_->text() != name) name_->setText(name);
    const std::vector<TrackerEntry>& draft = pane.draftEntries;
    count_->setText(QString::number(draft.size()));
    emptySelection_->setVisible(draft.empty());
    selected_->setVisible(!draft.empty());
    selectedModel_->setEntries(draft, {});
    saveError_->say(pane.saveError);
    save_->setEnabled(pane.canSave());
    refreshSearch();
}

void TrackerEditor::refreshSearch(bool rows) {
    const TrackerDiscoveryModel& discovery = pane.discovery;
    const QString query = QString::fromStdString(discovery.query());
    if (search_->text() != query) search_->setText(query);
    status_->setText(QString::fromStdString(
        TrackerEditorRules::statusText(discovery.isLoading(), discovery.isSearching(), discovery.matches().size())));
    addAll_->setEnabled(TrackerEditorRules::canAddAll(discovery.query(), discovery.isSearching(), discovery.matches(),
                                                      pane.draftEntries));
    errorRow_->setVisible(discovery.error().has_value());
    error_->say(discovery.error());
    const bool empty = discovery.matches().empty();
    matches_->setVisible(!empty);
    emptyMatches_->setVisible(empty);
    emptyMatches_->setText(QString::fromStdString(TrackerEditorRules::emptyMatchesText(
        discovery.isLoading(), discovery.isSearching(), discovery.error().has_value())));
    if (rows) matchModel_->setEntries(discovery.matches(), TrackerEditorRules::selectedIDs(pane.draftEntries));
}

void TrackerEditor::addAll() { TrackerEditorRules::addAll(pane); }

void TrackerEditor::save() {
    // Return reaches here through the default button only while it is enabled; a click on a
    // disabled button never does, but keep the rule in one place.
    if (!pane.canSave()) return;
    pane.save();
}

void TrackerEditor::askDelete() {
    const std::optional<std::string> id = pane.editingTracker;
    if (!id || confirmation_) return;
    const Confirmation::Content content{"Delete this tracker?", "The tracker is removed. Recorded activity is not affected.",
                                        "Delete tracker"};
    confirmation_ = Confirmation::ask(this, content, [this, id](Confirmation::Answer answer) {
        confirmation_ = nullptr;
        // Only the dialog closes on "Cancel": the sheet and the draft stay.
        if (answer == Confirmation::Answer::confirm) pane.deleteTracker(*id);
    });
    if (confirmation_) confirmation_->setObjectName("delete-tracker-confirmation");
}

void TrackerEditor::visibilityChanged() {
    catalogTimer_->stop();
    if (isVisible && isVisible()) catalogTimer_->start();
}

void TrackerEditor::catalogTick() {
    if (!isVisible || !isVisible()) {
        catalogTimer_->stop();
        return;
    }
    pane.requestCatalog();
}

void TrackerEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    search_->setFocus(Qt::OtherFocusReason);
}

void TrackerEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        pane.cancelEditing();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace morrowlake
