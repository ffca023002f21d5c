#include "App/Features/Activity/TrackerDiscoveryModel.hpp"

#include <algorithm>
#include <exception>
#include <map>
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
    std::vector<TrackerEntry> entries;
    std::exception_ptr failure;
    try {
        MainTask<std::vector<TrackerEntry>> task = offMainThread(std::move(pool), std::move(job));
        entries = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != self->catalogGeneration_ || flag.isCancelled()) co_return;
    self->catalogTask_.reset();
    if (failure) {
        activityLog().failure("The lane catalogue could not be loaded", failure);
        self->isLoading_ = false;
        self->error_ = std::string(loadFailedPrefix) + describe(failure);
        co_return;
    }
    self->hasGlobalCatalog_ = true;
    self->replace(std::move(entries));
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
    // Later wins: a shown entry brings its label over the catalogue's.
    std::map<std::string, TrackerEntry> byID;
    for (const TrackerEntry& entry : catalog_.get()) byID.insert_or_assign(entry.id(), entry);
    for (const TrackerEntry& entry : entries) byID.insert_or_assign(entry.id(), entry);
    std::vector<TrackerEntry> merged;
    merged.reserve(byID.size());
    for (auto& [id, entry] : byID) merged.push_back(std::move(entry));
    std::sort(merged.begin(), merged.end(), inCatalogOrder);
    replace(std::move(merged));
}

void TrackerDiscoveryModel::replace(std::vector<TrackerEntry> entries) {
    if (catalog_ == entries) {
        if (searchCutOff_) search();
        return;
    }
    catalog_ = std::move(entries);
    index_.reset();
    search();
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
    SearchResult result;
    std::exception_ptr failure;
    try {
        MainTask<SearchResult> task = offMainThread(std::move(pool), std::move(work));
        result = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != self->searchGeneration_ || flag.isCancelled()) co_return;
    self->searchTask_.reset();
    if (failure) {
        // A search has no failure to show: it finds nothing.
        activityLog().failure("The lane search failed", failure);
        self->isSearching_ = false;
        co_return;
    }
    self->index_ = std::move(result.index);
    self->matches_ = std::move(result.matches);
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
