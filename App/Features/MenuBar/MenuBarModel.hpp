#pragma once

#include <QObject>
#include <QPointer>

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Capture/FeatureStores.hpp"
#include "App/Shell/KeyedTask.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Presentation/PopoverGlance.hpp"

namespace morrowlake {

// The popover's period area: the day, week and month glances at their offsets, the earliest
// recorded day that bounds stepping back, and the text shown when there is nothing to show.
// Loads run through one keyed task numbered by request: only the load that started last lands its
// result, an overtaken one runs to its end and changes nothing. Every store read runs on the blocking pool, one after the other;
// the fields change on the main thread only.
class MenuBarModel : public QObject {
    Q_OBJECT
public:
    using Period = PopoverGlance::Period;
    using Offsets = PopoverGlance::Offsets;
    enum class Field { glance, hasLoaded, offsets, emptyMessage };

    static constexpr const char* warmingUpMessage = "Morrowlake is warming up.";
    static constexpr const char* nothingThisMonthMessage = "Nothing recorded yet this month.";
    static constexpr const char* nothingCapturedMessage =
        "Nothing captured yet. Log in to an X11 session and pick a folder in Settings to start.";

    // What a load asks of the stores and the system: blocking calls, run on the pool. Tests put
    // failing or held reads in their place.
    struct Reads {
        std::function<std::map<std::string, DayStats>(const FeatureStores&, const std::string& from,
                                                      const std::string& to)>
            stats;
        std::function<std::vector<DaySummary>(const FeatureStores&, const std::string& from, const std::string& to)>
            summaries;
        std::function<std::optional<std::string>(const FeatureStores&, const Calendar&)> earliestDay;
        std::function<std::optional<int64_t>(const FeatureStores&)> sessionHeartbeat;
        std::function<std::vector<Event>(const FeatureStores&, const std::string& dayKey)> sessionEvents;
        std::function<bool()> accessibilityTrusted;

        // The stores' own readers and the system's trust check.
        static Reads live();
    };

    struct Loaded {
        PopoverGlance glance;
        std::optional<std::string> earliestDay;
    };

    // What the loads take from their owner: the wait for start-up (it returns at once unless
    // start-up is still to run), the stores once it made them, and the watched folders, which
    // only choose the empty text. Empty ones: no wait, no stores, no folders.
    struct Sources {
        std::function<MainTask<void>()> started;
        std::function<std::optional<FeatureStores>()> stores;
        std::function<std::vector<std::string>()> roots;
    };

    MenuBarModel(asio::any_io_executor pool, std::shared_ptr<const Clock> clock, Reads reads = Reads::live(),
                 Sources sources = {});
    ~MenuBarModel() override;
    MenuBarModel(const MenuBarModel&) = delete;
    MenuBarModel& operator=(const MenuBarModel&) = delete;

    Observed<std::optional<PopoverGlance>> glance{[this] { Q_EMIT changed(Field::glance); }};
    // True from the first load that lands, for good.
    Observed<bool> hasLoaded{[this] { Q_EMIT changed(Field::hasLoaded); }, false};
    // Never above 0; 0 is the current day, week or month.
    Observed<Offsets> offsets{[this] { Q_EMIT changed(Field::offsets); }};
    Observed<std::string> emptyMessage{[this] { Q_EMIT changed(Field::emptyMessage); }, warmingUpMessage};

    int64_t generation() const { return generation_; }
    const std::optional<std::string>& earliestDay() const { return earliestDay_; }

    // Reloads at the current offsets; without stores nothing changes, the counter included.
    // `roots` (the watched folders) only choose the empty text.
    MainTask<void> load(std::optional<FeatureStores> stores, std::vector<std::string> roots, Instant now);
    // Brings the period back to its latest position and reloads when that moved it.
    MainTask<void> showLatest(Period period, std::optional<FeatureStores> stores, std::vector<std::string> roots);
    // All three offsets back to 0 and a reload, unless they were all 0.
    MainTask<void> reset(std::optional<FeatureStores> stores, std::vector<std::string> roots);
    // The period views' step: -1 back, +1 forward, by the glance's stepping rule; a refused step
    // changes nothing and loads nothing.
    MainTask<void> step(Period period, int by, std::optional<FeatureStores> stores, std::vector<std::string> roots);

    // The same requests over the sources, each doing nothing once this model is gone. `open`
    // is a showing's first load: start-up first, then the glances at the current offsets;
    // `reload` is a refresh's.
    MainTask<void> open();
    MainTask<void> reload();
    MainTask<void> showLatest(Period period);
    MainTask<void> reset();
    MainTask<void> step(Period period, int by);
    std::optional<FeatureStores> stores() const;

    // Reads exactly the days the glances at `offsets` need and builds them. Never fails: a read
    // that fails gives empty data, and the failures of one call are logged once.
    MainTask<Loaded> loadGlance(FeatureStores stores, Offsets offsets, Instant now);

Q_SIGNALS:
    void changed(morrowlake::MenuBarModel::Field field);

private:
    static MainTask<void> runLoad(QPointer<MenuBarModel> self, FeatureStores stores, std::vector<std::string> roots,
                                  Instant now, std::shared_ptr<MainEvent> done, KeyedTask<int64_t>::Run run);
    static MainTask<void> apply(QPointer<MenuBarModel> self, FeatureStores stores, std::vector<std::string> roots,
                                Instant now, KeyedTask<int64_t>::Run run);
    MainTask<void> moveTo(Offsets next, Instant now, std::optional<FeatureStores> stores,
                          std::vector<std::string> roots);

    static MainTask<void> opening(QPointer<MenuBarModel> self, std::function<MainTask<void>()> started);
    std::vector<std::string> roots() const;

    asio::any_io_executor pool_;
    std::shared_ptr<const Clock> clock_;
    Reads reads_;
    Sources sources_;
    // The loads asked for so far: the load task's key.
    int64_t generation_ = 0;
    std::optional<std::string> earliestDay_;
    KeyedTask<int64_t> loadTask_;
};

}  // namespace morrowlake
