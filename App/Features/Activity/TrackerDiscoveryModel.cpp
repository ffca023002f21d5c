#include "App/Features/Activity/TrackerDiscoveryModel.hpp"

#include <algorithm>
#include <compare>
#include <exception>
#include <iterator>
#include <string_view>
#include <tuple>
#include <utility>

#include "App/Shell/ServiceThreads.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

namespace {

const Logger& activityLog() {
    static const Logger logger = Log::make("activity");
    return logger;
}

// The whole-history catalogue's order: kind raw value, label, value, as plain text.
bool inCatalogOrder(const TrackerEntry& a, const TrackerEntry& b) {
    return std::forward_as_tuple(rawValue(a.kind), a.label, a.value) <
           std::forward_as_tuple(rawValue(b.kind), b.label, b.value);
}

// An entry's identity (kind and value) without its text.
struct EntryKey {
    TrackerEntry::Kind kind;
    std::string_view value;

    static EntryKey of(const TrackerEntry& entry) { return {entry.kind, entry.value}; }
    auto operator<=>(const EntryKey&) const = default;
};

}  // namespace

TrackerDiscoveryModel::TrackerDiscoveryModel(Services services) : services_(std::move(services)) {}

TrackerDiscoveryModel::~TrackerDiscoveryModel() = default;

void TrackerDiscoveryModel::setQuery(const std::string& text) {
    if (query_ == text) return;
    query_ = text;
    search();
}

void TrackerDiscoveryModel::refresh(Loader loader) {
    if (isLoading_) return;
    isLoading_ = true;
    error_ = std::nullopt;
    catalogTask_.start(++catalogRequests_, [self = QPointer<TrackerDiscoveryModel>(this), loader = std::move(loader),
                                            pool = services_.loads()](Request, KeyedTask<Request>::Run run) {
        return loadCatalog(self, loader, pool, std::move(run));
    });
}

MainTask<void> TrackerDiscoveryModel::loadCatalog(QPointer<TrackerDiscoveryModel> self, Loader loader,
                                                  asio::any_io_executor pool, KeyedTask<Request>::Run run) {
    if (!self || !run.isCurrent()) co_return;
    auto job = [loader = std::move(loader), isCancelled = CancelFlag::raisedBy(run.handle()).reader()] {
        return loader(isCancelled);
    };
    MainTask<Attempt<std::vector<TrackerEntry>>> task = tryOffMainThread(std::move(pool), std::move(job));
    Attempt<std::vector<TrackerEntry>> loaded = co_await std::move(task);
    if (!self || !run.isCurrent()) co_return;
    if (!loaded) {
        activityLog().failure("The lane catalogue could not be loaded", loaded.failure());
        self->isLoading_ = false;
        self->error_ = std::string(loadFailedPrefix) + describe(loaded.failure());
        co_return;
    }
    self->hasGlobalCatalog_ = true;
    self->replace(std::move(*loaded));
    self->isLoading_ = false;
}

void TrackerDiscoveryModel::cancel() {
    catalogTask_.cancel();
    if (isSearching_) searchCutOff_ = true;
    searchTask_.cancel();
    isLoading_ = false;
    isSearching_ = false;
}

void TrackerDiscoveryModel::reset() {
    cancel();
    catalog_.reset();
    matches_.reset();
    index_.reset();
    hasGlobalCatalog_ = false;
    error_ = std::nullopt;
    searchCutOff_ = false;
}

void TrackerDiscoveryModel::includeVisible(const std::vector<TrackerEntry>& entries) {
    if (hasGlobalCatalog_) return;
    // Runs on the main thread after every render, with thousands of entries. The catalogue is
    // in catalogue order here (only merges made it), as a timeline's entries are: a period
    // already merged builds nothing, and a new one merges two sorted lists.
    const std::vector<TrackerEntry>& current = catalog_.get();
    const bool entriesSorted = std::is_sorted(entries.begin(), entries.end(), inCatalogOrder);
    if (entriesSorted && std::includes(current.begin(), current.end(), entries.begin(), entries.end(), inCatalogOrder)) {
        keepCatalog();
        return;
    }
    // Later wins: a shown entry brings its label over the catalogue's, and over an earlier one
    // of its own identity.
    std::vector<std::pair<EntryKey, std::size_t>> shown;
    shown.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) shown.emplace_back(EntryKey::of(entries[i]), i);
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> winners;
    winners.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (i + 1 == shown.size() || shown[i + 1].first != shown[i].first) winners.push_back(shown[i].second);
    std::sort(winners.begin(), winners.end());
    std::vector<TrackerEntry> added;
    added.reserve(winners.size());
    for (std::size_t i : winners) added.push_back(entries[i]);
    if (!entriesSorted) std::sort(added.begin(), added.end(), inCatalogOrder);

    auto isShown = [&shown](const TrackerEntry& entry) {
        const EntryKey key = EntryKey::of(entry);
        auto found = std::lower_bound(shown.begin(), shown.end(), key,
                                      [](const auto& item, const EntryKey& wanted) { return item.first < wanted; });
        return found != shown.end() && found->first == key;
    };
    std::vector<TrackerEntry> kept;
    kept.reserve(current.size());
    for (const TrackerEntry& entry : current)
        if (!isShown(entry)) kept.push_back(entry);
    std::vector<TrackerEntry> next;
    next.reserve(kept.size() + added.size());
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()), std::back_inserter(next),
               inCatalogOrder);
    replace(std::move(next));
}

void TrackerDiscoveryModel::replace(std::vector<TrackerEntry> entries) {
    if (catalog_ == entries) {
        keepCatalog();
        return;
    }
    catalog_ = std::move(entries);
    index_.reset();
    search();
}

void TrackerDiscoveryModel::keepCatalog() {
    if (searchCutOff_) search();
}

void TrackerDiscoveryModel::search() {
    searchTask_.cancel();
    searchCutOff_ = false;
    if (UnicodeTrim::trimmingWhitespaceAndNewlines(query_.get()).empty()) {
        matches_ = catalog_.get();
        isSearching_ = false;
        return;
    }
    SearchJob job;
    job.index = index_;
    // An index already holds the catalogue: copy it only when one has to be built.
    if (!index_) job.catalog = catalog_.get();
    job.query = query_.get();
    matches_.reset();
    isSearching_ = true;
    searchTask_.start(++searchRequests_, [self = QPointer<TrackerDiscoveryModel>(this), search = services_.search,
                                          job = std::move(job),
                                          pool = services_.searches()](Request, KeyedTask<Request>::Run run) {
        return runSearchTask(self, search, job, pool, std::move(run));
    });
}

MainTask<void> TrackerDiscoveryModel::runSearchTask(QPointer<TrackerDiscoveryModel> self, Search search, SearchJob job,
                                                    asio::any_io_executor pool, KeyedTask<Request>::Run run) {
    if (!self || !run.isCurrent()) co_return;
    auto work = [search = std::move(search), job = std::move(job),
                 isCancelled = CancelFlag::raisedBy(run.handle()).reader()] { return search(job, isCancelled); };
    MainTask<Attempt<SearchResult>> task = tryOffMainThread(std::move(pool), std::move(work));
    Attempt<SearchResult> searched = co_await std::move(task);
    if (!self || !run.isCurrent()) co_return;
    if (!searched) {
        // A search has no failure to show: it finds nothing.
        activityLog().failure("The lane search failed", searched.failure());
        self->isSearching_ = false;
        co_return;
    }
    self->index_ = std::move(searched->index);
    self->matches_ = std::move(searched->matches);
    self->isSearching_ = false;
}

TrackerDiscoveryModel::SearchResult TrackerDiscoveryModel::runSearch(const SearchJob& job,
                                                                     const std::function<bool()>& isCancelled) {
    SearchResult result;
    result.index = job.index ? job.index : std::make_shared<const TrackerSearchIndex>(job.catalog, isCancelled);
    result.matches = result.index->search(job.query, isCancelled);
    return result;
}

}  // namespace morrowlake
