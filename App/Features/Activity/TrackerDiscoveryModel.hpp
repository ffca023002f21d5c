#pragma once

#include <QObject>
#include <QPointer>

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Activity/CancelFlag.hpp"
#include "App/Shell/KeyedTask.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "Core/Activity/TrackerEntry.hpp"
#include "Core/Trackers/TrackerSearchIndex.hpp"

namespace morrowlake {

// The tracker editor's lane catalogue and its search: the candidate entries (merged from the
// periods shown until a whole-history load succeeds), the search text and what matches it.
// Main thread only. The loader and the searches run on the pool with copies, each through a keyed
// task numbered by its request: a newer request, `cancel` or the model's end drops what the
// older one brings back.
class TrackerDiscoveryModel : public QObject {
    Q_OBJECT
public:
    enum class Field { catalog, matches, isLoading, isSearching, error, query };

    // A search job's inputs: the index to reuse (none: build one over `catalog`) and the text
    // as typed, which the index folds and splits itself.
    struct SearchJob {
        std::shared_ptr<const TrackerSearchIndex> index;
        std::vector<TrackerEntry> catalog;
        std::string query;
    };
    struct SearchResult {
        std::shared_ptr<const TrackerSearchIndex> index;
        std::vector<TrackerEntry> matches;
    };
    using Search = std::function<SearchResult(const SearchJob&, const std::function<bool()>& isCancelled)>;
    // A whole-history catalogue load; blocking, run on the pool, may throw.
    using Loader = std::function<std::vector<TrackerEntry>(const std::function<bool()>& isCancelled)>;

    struct Services {
        // Where the loader runs (it reads the database) and where the searches run.
        std::function<asio::any_io_executor()> loads;
        std::function<asio::any_io_executor()> searches;
        Search search = runSearch;
    };

    static constexpr const char* loadFailedPrefix = "Lanes could not be loaded. ";

    explicit TrackerDiscoveryModel(Services services);
    ~TrackerDiscoveryModel() override;

    const std::vector<TrackerEntry>& catalog() const { return catalog_; }
    const std::vector<TrackerEntry>& matches() const { return matches_; }
    bool isLoading() const { return isLoading_; }
    bool isSearching() const { return isSearching_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::string& query() const { return query_; }
    // A different text is stored and searched at once; the same text starts nothing.
    void setQuery(const std::string& text);
    bool hasGlobalCatalog() const { return hasGlobalCatalog_; }
    const std::shared_ptr<const TrackerSearchIndex>& index() const { return index_; }

    // Starts a whole-history catalogue load unless one runs.
    void refresh(Loader loader);
    // Stops both loads; what they bring back is dropped without a word.
    void cancel();
    // The entries of the shown period, merged in until a whole-history catalogue is present.
    void includeVisible(const std::vector<TrackerEntry>& entries);
    // The activity model's reset: `cancel`, then no catalogue, matches, index, global flag or
    // error. The search text stays.
    void reset();

    // The default search job: the given index or a new one over the catalogue, then its results.
    static SearchResult runSearch(const SearchJob& job, const std::function<bool()>& isCancelled);

Q_SIGNALS:
    void changed(morrowlake::TrackerDiscoveryModel::Field field);

private:
    // Runs after every change of the text and every replacement of the catalogue.
    void search();
    // A different list becomes the catalogue, drops the index and searches again.
    void replace(std::vector<TrackerEntry> entries);
    // The catalogue stays as it is: only a search `cancel` cut off runs again.
    void keepCatalog();

    using Request = std::uint64_t;
    static MainTask<void> loadCatalog(QPointer<TrackerDiscoveryModel> self, Loader loader, asio::any_io_executor pool,
                                      KeyedTask<Request>::Run run);
    static MainTask<void> runSearchTask(QPointer<TrackerDiscoveryModel> self, Search search, SearchJob job,
                                        asio::any_io_executor pool, KeyedTask<Request>::Run run);

    Services services_;
    Observed<std::vector<TrackerEntry>> catalog_{[this] { Q_EMIT changed(Field::catalog); }};
    Observed<std::vector<TrackerEntry>> matches_{[this] { Q_EMIT changed(Field::matches); }};
    Observed<bool> isLoading_{[this] { Q_EMIT changed(Field::isLoading); }, false};
    Observed<bool> isSearching_{[this] { Q_EMIT changed(Field::isSearching); }, false};
    Observed<std::optional<std::string>> error_{[this] { Q_EMIT changed(Field::error); }};
    Observed<std::string> query_{[this] { Q_EMIT changed(Field::query); }};
    bool hasGlobalCatalog_ = false;
    std::shared_ptr<const TrackerSearchIndex> index_;
    Request catalogRequests_ = 0;
    Request searchRequests_ = 0;
    // `matches` were left empty by a search `cancel` cut off, so an identical catalogue still
    // searches again.
    bool searchCutOff_ = false;
    // Last, so they stop first when the model goes.
    KeyedTask<Request> catalogTask_;
    KeyedTask<Request> searchTask_;
};

}  // namespace morrowlake
