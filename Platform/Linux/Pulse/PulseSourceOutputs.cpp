#include "Platform/Linux/Pulse/PulseSourceOutputs.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>

#include <charconv>
#include <chrono>
#include <set>

namespace morrowlake::platform::pulse {
namespace {

struct Query {
    pa_context* context = nullptr;
    std::vector<SourceOutput> outputs;
    std::set<uint32_t> monitorSources;
    int pending = 0;
    bool started = false;
    bool done = false;
    std::optional<std::string> failure;
};

std::optional<std::string> property(const pa_proplist* list, const char* key) {
    if (list == nullptr) return std::nullopt;
    const char* value = pa_proplist_gets(list, key);
    if (value == nullptr) return std::nullopt;
    return text::validUTF8(value);
}

std::optional<int32_t> processID(const pa_proplist* list) {
    auto text = property(list, PA_PROP_APPLICATION_PROCESS_ID);
    if (!text) return std::nullopt;
    int32_t pid = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), pid);
    if (error != std::errc() || end != text->data() + text->size() || pid <= 0) return std::nullopt;
    return pid;
}

void finishOne(Query& query) {
    if (--query.pending == 0) query.done = true;
}

void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto& query = *static_cast<Query*>(userdata);
    if (eol != 0) {
        if (eol < 0 && !query.failure) query.failure = pa_strerror(pa_context_errno(query.context));
        finishOne(query);
        return;
    }
    if (info != nullptr && info->monitor_of_sink != PA_INVALID_INDEX) query.monitorSources.insert(info->index);
}

void onSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
    auto& query = *static_cast<Query*>(userdata);
    if (eol != 0) {
        if (eol < 0 && !query.failure) query.failure = pa_strerror(pa_context_errno(query.context));
        finishOne(query);
        return;
    }
    if (info == nullptr) return;
    SourceOutput output;
    output.index = info->index;
    output.source = info->source;
    output.corked = info->corked != 0;
    output.processID = processID(info->proplist);
    output.applicationName = property(info->proplist, PA_PROP_APPLICATION_NAME);
    output.processBinary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    query.outputs.push_back(std::move(output));
}

void onState(pa_context* context, void* userdata) {
    auto& query = *static_cast<Query*>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        if (query.started) return;
        query.started = true;
        for (pa_operation* operation : {pa_context_get_source_info_list(context, onSource, &query),
                                        pa_context_get_source_output_info_list(context, onSourceOutput, &query)}) {
            if (operation == nullptr) {
                query.failure = pa_strerror(pa_context_errno(context));
                query.done = true;
                continue;
            }
            ++query.pending;
            pa_operation_unref(operation);
        }
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        if (!query.failure) query.failure = pa_strerror(pa_context_errno(context));
        query.done = true;
        break;
    default:
        break;
    }
}

}  // namespace

SourceOutputList readSourceOutputs(int timeoutMilliseconds) {
    SourceOutputList result;
    pa_mainloop* loop = pa_mainloop_new();
    if (loop == nullptr) {
        result.failure = "The sound server client could not be created.";
        return result;
    }
    Query query;
    query.context = pa_context_new(pa_mainloop_get_api(loop), "Morrowlake");
    if (query.context == nullptr) {
        pa_mainloop_free(loop);
        result.failure = "The sound server client could not be created.";
        return result;
    }
    pa_context_set_state_callback(query.context, onState, &query);
    if (pa_context_connect(query.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        query.failure = pa_strerror(pa_context_errno(query.context));
        query.done = true;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds > 0 ? timeoutMilliseconds : 0);
    while (!query.done) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            query.failure = "The sound server did not answer in time.";
            break;
        }
        if (pa_mainloop_prepare(loop, static_cast<int>(left)) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0) {
            if (!query.failure) query.failure = "The sound server connection failed.";
            break;
        }
    }

    pa_context_set_state_callback(query.context, nullptr, nullptr);
    pa_context_disconnect(query.context);
    pa_context_unref(query.context);
    pa_mainloop_free(loop);

    result.failure = query.failure;
    if (!result.failure) {
        for (auto& output : query.outputs) output.fromMonitor = query.monitorSources.count(output.source) != 0;
        result.outputs = std::move(query.outputs);
    }
    return result;
}

}  // namespace morrowlake::platform::pulse
