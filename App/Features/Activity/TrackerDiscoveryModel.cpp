#include "App/Features/Activity/TrackerDiscoveryModel.hpp"

#include <algorithm>
#include <exception>
#include <string_view>
#include <tuple>
#include <unordered_map>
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
    bool operator==(const EntryKey&) const = default;
};

struct EntryKeyHash {
    std::size_t operator()(const EntryKey& key) const noexcept {
        return std::hash<std::string_view>{}(key.value) * 31 + static_cast<std::size_t>(key.kind);
    }
};

}  // namespace

TrackerDiscoveryModel::TrackerDiscoveryModel(Services services) : services_(std::move(services)) {}

TrackerDiscoveryModel::~TrackerDiscoveryModel() {
    // Jobs still on the pool stop early; their results find no model.
    if (catalogTask_) catalogTask_->cancel();
    if (searchTask_) searchTask_->cancel();
}

void TrackerDiscoveryModel::setQuery(const std::string& text) {
    if (query_ == text) return;
    query_ = text;
    search();
}

void TrackerDiscoveryModel::refresh(Loader loader) {
    if (isLoading_) return;
    const int64_t generation = ++catalogGeneration_;
    isLoading_ = true;
    error_ = std::nullopt;
    CancelFlag flag;
    catalogTask_ = flag;
    MainTask<void>::startDetached(loadCatalog(this, generation, flag, std::move(loader), services_.loads()));
}

MainTask<void> TrackerDiscoveryModel::loadCatalog(QPointer<TrackerDiscoveryModel> self, int64_t generation,
                                                  CancelFlag flag, Loader loader, asio::any_io_executor pool) {
    auto job = [loader = std::move(loader), isCancelled = flag.reader()] { return loader(isCancelled); };
    MainTask<Attempt<std::vector<TrackerEntry>>> task = tryOffMainThread(std::move(pool), std::move(job));
    Attempt<std::vector<TrackerEntry>> loaded = co_await std::move(task);
    if (!self || generation != self->catalogGeneration_ || flag.isCancelled()) co_return;
    self->catalogTask_.reset();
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
    ++catalogGeneration_;
    ++searchGeneration_;
    if (catalogTask_) catalogTask_->cancel();
    catalogTask_.reset();
    if (searchTask_) {
        searchTask_->cancel();
        searchCutOff_ = true;
    }
    searchTask_.reset();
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
    // Runs after every render on the main thread, with a lane per entry: keyed without
    // building identity texts, and a period already merged sorts nothing.
    const std::vector<TrackerEntry>& current = catalog_.get();
    std::unordered_map<EntryKey, std::size_t, EntryKeyHash> positions;
    positions.reserve(current.size() + entries.size());
    for (std::size_t i = 0; i < current.size(); ++i) positions.insert_or_assign(EntryKey::of(current[i]), i);
    const bool merged = std::all_of(entries.begin(), entries.end(), [&](const TrackerEntry& entry) {
        auto found = positions.find(EntryKey::of(entry));
        return found != positions.end() && current[found->second].label == entry.label;
    });
    if (merged) {
        keepCatalog();
        return;
    }
    // Later wins: a shown entry brings its label over the catalogue's.
    std::vector<TrackerEntry> next = current;
    for (const TrackerEntry& entry : entries) {
        auto [found, added] = positions.try_emplace(EntryKey::of(entry), next.size());
        if (added) {
            next.push_back(entry);
        } else {
            next[found->second] = entry;
        }
    }
    std::sort(next.begin(), next.end(), inCatalogOrder);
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
    ++searchGeneration_;
    if (searchTask_) searchTask_->cancel();
    searchTask_.reset();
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
    CancelFlag flag;
    searchTask_ = flag;
    MainTask<void>::startDetached(
        runSearchTask(this, searchGeneration_, flag, services_.search, std::move(job), services_.searches()));
}

MainTask<void> TrackerDiscoveryModel::runSearchTask(QPointer<TrackerDiscoveryModel> self, int64_t generation,
                                                    CancelFlag flag, Search search, SearchJob job,
                                                    asio::any_io_executor pool) {
    if (flag.isCancelled()) co_return;
    auto work = [search = std::move(search), job = std::move(job), isCancelled = flag.reader()] {
        return search(job, isCancelled);
    };
    MainTask<Attempt<SearchResult>> task = tryOffMainThread(std::move(pool), std::move(work));
    Attempt<SearchResult> searched = co_await std::move(task);
    if (!self || generation != self->searchGeneration_ || flag.isCancelled()) co_return;
    self->searchTask_.reset();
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
