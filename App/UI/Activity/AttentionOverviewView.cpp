#include "App/UI/Activity/AttentionOverviewView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/Kit/FirstFitLayout.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {


// The heading's symbol, drawn in the primary colour of the appearance in force.
class HeadingSymbol final : public QWidget {
public:
    HeadingSymbol(std::string_view name, int side, QWidget* parent) : QWidget(parent), name_(name) {
        setFixedSize(side, side);
        connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SymbolIcon::paint(painter, QRectF(rect()), name_, Appearance::label(Appearance::Label::primary));
    }

private:
    std::string name_;
};

QPushButton* smallButton(const std::string& title, QWidget* parent) {
    auto* button = new QPushButton(QString::fromStdString(title), parent);
    button->setFont(TextStyle::font(TextStyle::caption));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

GlanceSection* rankingSection(const AttentionOverview::Ranking& ranking, QWidget* parent) {
    auto* section = new GlanceSection(QString::fromStdString(ranking.title), {}, parent);
    if (ranking.rows.empty()) {
        section->addContent(activityText(ranking.empty, TextStyle::caption, Appearance::Label::secondary, true));
        return section;
    }
    auto* rows = new QWidget;
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    for (const AttentionOverview::Row& row : ranking.rows) {
        auto* view = new GlanceRow(QString::fromStdString(row.name), QString::fromStdString(row.value), row.fraction,
                                   false, QString::fromStdString(row.helpText));
        view->setObjectName(QString::fromStdString(row.name));
        stack->addWidget(view);
    }
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    section->addContent(rows);
    return section;
}

}  // namespace

AttentionOverviewView::AttentionOverviewView(CaptureStatusModel& capture, Navigator& navigator,
                                             AttentionSummary summary, bool includesToday, const QString& period,
                                             QWidget* parent)
    : FilledPanel(Appearance::Label::quaternary, 0.35, 10, parent),
      capture_(capture),
      navigator_(navigator),
      summary_(std::move(summary)),
      includesToday_(includesToday),
      period_(period) {
    setObjectName("attention-overview");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    connect(&capture_, &CaptureStatusModel::changed, this, [this] {
        const CaptureStatusModel::Status& status = capture_.value();
        if (status.collectors != shownCollectors_ || (status.running && status.paused) != shownPaused_) rebuild();
    });
    rebuild();
}

void AttentionOverviewView::setSummary(AttentionSummary summary, bool includesToday, const QString& period) {
    if (summary == summary_ && includesToday == includesToday_ && period == period_) return;
    summary_ = std::move(summary);
    includesToday_ = includesToday;
    period_ = period;
    rebuild();
}

AttentionOverview AttentionOverviewView::overview() const {
    std::optional<CollectorStatus> window;
    const CaptureStatusModel::Status& status = capture_.value();
    if (auto found = status.collectors.find(CollectorKind::window); found != status.collectors.end())
        window = found->second;
    return {summary_, window, status.running && status.paused, includesToday_, period_.toStdString()};
}

void AttentionOverviewView::rebuild() {
    shownCollectors_ = capture_.value().collectors;
    shownPaused_ = capture_.value().running && capture_.value().paused;
    shown_ = overview();
    noticeButton_ = nullptr;
    captureSettingsButton_ = nullptr;
    rankings_ = nullptr;
    delete content_;
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(heading(content_));
    if (std::optional<AttentionOverview::Notice> shownNotice = shown_.captureNotice()) {
        stack->addWidget(notice(*shownNotice, content_));
    }
    switch (shown_.body()) {
        case AttentionOverview::Body::rankings:
            stack->addWidget(rankings(content_));
            stack->addWidget(
                activityText(shown_.coverageNote(), TextStyle::caption, Appearance::Label::secondary, true, content_));
            break;
        case AttentionOverview::Body::nothing: break;
        case AttentionOverview::Body::emptyRow: stack->addWidget(emptyRow(content_)); break;
    }
    layout()->addWidget(content_);
    // The texts the overview reads out, one element holding its parts.
    setAccessibleName(qtText(AttentionOverview::title));
}

QWidget* AttentionOverviewView::heading(QWidget* parent) const {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const int side = QFontMetrics(TextStyle::font(TextStyle::headline)).height();
    line->addWidget(new HeadingSymbol(AttentionOverview::symbol, side, row), 0, Qt::AlignVCenter);
    QLabel* title = activityText(qtText(AttentionOverview::title), TextStyle::headline, Appearance::Label::primary,
                                 false, row);
    title->setAccessibleName(title->text());
    line->addWidget(title);
    line->addSpacing(8);
    line->addStretch(1);
    if (std::optional<std::string> recorded = shown_.recordedText()) {
        QLabel* label = activityText(*recorded, TextStyle::caption, Appearance::Label::secondary, false, row);
        label->setObjectName("attention-recorded");
        hoverDetails(label, QString::fromStdString(shown_.recordedHoverText()));
        line->addWidget(label, 0, Qt::AlignBaseline);
    }
    return row;
}

QWidget* AttentionOverviewView::notice(const AttentionOverview::Notice& notice, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("attention-capture-notice");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* title = activityText(notice.title, TextStyle::callout, Appearance::Label::primary, true, row);
    title->setFont(Typography::rowTitle());
    texts->addWidget(title);
    texts->addWidget(activityText(notice.detail, TextStyle::caption, Appearance::Label::secondary, true, row));
    line->addLayout(texts, 1);
    if (notice.showsButton) {
        noticeButton_ = smallButton(notice.button, row);
        noticeButton_->setAccessibleName(QString::fromStdString(notice.buttonAccessibilityLabel));
        line->addWidget(noticeButton_, 0, Qt::AlignTop);
        if (notice.action == AttentionOverview::Notice::Action::resume) {
            connect(noticeButton_, &QPushButton::clicked, this,
                    [this] { MainTask<void>::startDetached(capture_.resume()); });
        } else {
            connect(noticeButton_, &QPushButton::clicked, this, [this] {
                if (requestAccessibility) requestAccessibility();
            });
        }
    }
    return row;
}

QWidget* AttentionOverviewView::rankings(QWidget* parent) {
    auto* container = new QWidget(parent);
    rankings_ = new FirstFitLayout(minimumRankingWidth, 24, 16, container);
    rankings_->addWidget(rankingSection(shown_.appRanking(), container));
    rankings_->addWidget(rankingSection(shown_.siteRanking(), container));
    return container;
}

QWidget* AttentionOverviewView::emptyRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("attention-empty");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    line->addWidget(activityText(shown_.emptyMessage(), TextStyle::callout, Appearance::Label::secondary, true, row),
                    1);
    if (shown_.showsCaptureSettings()) {
        captureSettingsButton_ = smallButton(std::string(AttentionOverview::captureSettingsTitle), row);
        line->addWidget(captureSettingsButton_, 0, Qt::AlignTop);
        // After the click has returned: opening the settings may take the activity page, and
        // this button with it, away.
        Navigator* navigator = &navigator_;
        connect(
            captureSettingsButton_, &QPushButton::clicked, navigator,
            [navigator] { AttentionOverview::openCaptureSettings(*navigator); }, Qt::QueuedConnection);
    }
    return row;
}

}  // namespace morrowlake
