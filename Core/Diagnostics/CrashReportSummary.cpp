#include "Core/Diagnostics/CrashReportSummary.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "Core/Events/Trim.hpp"
#include "Platform/Linux/Journal/JournalReader.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {
namespace {

std::optional<int64_t> decimal(std::string_view text) {
    int64_t value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<int64_t> hexadecimal(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    uint64_t value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (status != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::string baseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::string field(const CrashReportSummary::Entry& entry, const char* name) {
    auto found = entry.find(name);
    return found == entry.end() ? std::string() : platform::text::validUTF8(found->second);
}

// "#3  0x00007f… symbol (image + 0x1a2b)"; the symbol is "n/a" when unknown.
std::optional<CrashReportSummary::Frame> frameLine(std::string_view line) {
    line = trimmed(line);
    if (!line.starts_with('#')) return std::nullopt;
    size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view rest = trimmed(line.substr(space));
    size_t addressEnd = rest.find(' ');
    if (addressEnd == std::string_view::npos) return std::nullopt;
    rest = trimmed(rest.substr(addressEnd));
    CrashReportSummary::Frame frame;
    std::string_view symbol = rest;
    size_t open = rest.rfind(" (");
    if (open != std::string_view::npos && rest.ends_with(')')) {
        symbol = trimmed(rest.substr(0, open));
        std::string_view inside = rest.substr(open + 2, rest.size() - open - 3);
        size_t plus = inside.rfind(" + ");
        if (plus != std::string_view::npos) {
            std::string image(trimmed(inside.substr(0, plus)));
            if (!image.empty()) frame.image = image;
            frame.offset = hexadecimal(trimmed(inside.substr(plus + 3))).value_or(0);
        }
    }
    if (!symbol.empty() && symbol != "n/a") frame.symbol = std::string(symbol);
    return frame;
}

std::string padded(const std::string& text, size_t width) {
    size_t characters = Trim::characterCount(text);
    return characters >= width ? text : text + std::string(width - characters, ' ');
}

std::string lowerHex(int64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
    return buffer;
}

}  // namespace

CrashReportSummary::Source CrashReportSummary::journal() {
    return [](Instant since, const std::function<void(Entry&&)>& onEntry) {
        platform::journal::Query query;
        query.matches.emplace_back("MESSAGE_ID", coredumpMessageID);
        query.matches.emplace_back("COREDUMP_UID", std::to_string(::getuid()));
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since.time_since_epoch()).count();
        query.sinceRealtimeMicroseconds = micros > 0 ? static_cast<uint64_t>(micros) : 0;
        // The command line, folder, environment and host name stay unread.
        query.fields = {"COREDUMP_EXE", "COREDUMP_TIMESTAMP", "COREDUMP_SIGNAL_NAME", "COREDUMP_SIGNAL",
                        "COREDUMP_UID", "COREDUMP_PACKAGE_VERSION", "MESSAGE"};
        return platform::journal::read(query, [&](platform::journal::Entry&& entry) {
                   onEntry(std::move(entry.fields));
               }) >= 0;
    };
}

bool CrashReportSummary::isAvailable(const std::string& corePattern) {
    return corePattern.starts_with("|") && corePattern.find("systemd-coredump") != std::string::npos;
}

bool CrashReportSummary::isAvailable() {
    std::ifstream file("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(file, pattern);
    return isAvailable(pattern);
}

std::vector<CrashReportSummary> CrashReportSummary::recent(const std::vector<std::string>& processNames,
                                                           Instant since, int64_t limit,
                                                           const DiagnosticScrubber& scrubber, const Source& source,
                                                           const Calendar& calendar) {
    if (limit < 1) return {};
    int64_t sinceMicros = std::chrono::duration_cast<std::chrono::microseconds>(since.time_since_epoch()).count();
    std::string uid = std::to_string(::getuid());
    struct Candidate {
        int64_t time = 0;
        size_t order = 0;
        Entry entry;
    };
    std::vector<Candidate> candidates;
    try {
        bool read = source(since, [&](Entry&& entry) {
            auto owner = entry.find("COREDUMP_UID");
            if (owner != entry.end() && owner->second != uid) return;
            auto exe = entry.find("COREDUMP_EXE");
            if (exe == entry.end()) return;
            std::string name = baseName(exe->second);
            if (std::find(processNames.begin(), processNames.end(), name) == processNames.end()) return;
            auto stamp = entry.find("COREDUMP_TIMESTAMP");
            std::optional<int64_t> time = stamp == entry.end() ? std::nullopt : decimal(stamp->second);
            if (!time || *time < sinceMicros) return;
            candidates.push_back({*time, candidates.size(), std::move(entry)});
        });
        if (!read) return {};
    } catch (const std::exception&) {
        return {};
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time > b.time; });
    std::vector<CrashReportSummary> summaries;
    for (const Candidate& candidate : candidates) {
        if (summaries.size() >= static_cast<size_t>(limit)) break;
        if (auto summary = parse(candidate.entry, scrubber, calendar)) summaries.push_back(std::move(*summary));
    }
    return summaries;
}

std::optional<CrashReportSummary> CrashReportSummary::parse(const Entry& entry, const DiagnosticScrubber& scrubber,
                                                            const Calendar& calendar) {
    (void)scrubber;  // Linux entries carry no crash messages or queue names to scrub
    std::optional<int64_t> micros = decimal(field(entry, "COREDUMP_TIMESTAMP"));
    std::string exe = field(entry, "COREDUMP_EXE");
    if (!micros || exe.empty()) return std::nullopt;

    CrashReportSummary summary;
    Instant at{std::chrono::duration_cast<Instant::duration>(std::chrono::microseconds(*micros))};
    summary.timestamp = calendar.format(at, "yyyy-MM-dd HH:mm:ss.SS Z");
    summary.appVersion = field(entry, "COREDUMP_PACKAGE_VERSION");
    std::string signal = field(entry, "COREDUMP_SIGNAL_NAME");
    if (signal.empty()) {
        std::string number = field(entry, "COREDUMP_SIGNAL");
        if (!number.empty()) signal = "signal " + number;
    }
    if (!signal.empty()) summary.exception = signal;

    // Frames of the first thread block (the crashed thread), modules from their lines.
    std::map<std::string, std::string> buildIDs;  // base name → build id
    std::istringstream message(field(entry, "MESSAGE"));
    std::string line;
    enum class Block { before, stack, after } block = Block::before;
    while (std::getline(message, line)) {
        std::string_view text = trimmed(line);
        if (text.starts_with("Module ")) {
            std::string_view rest = text.substr(7);
            size_t end = rest.find(' ');
            std::string name = baseName(rest.substr(0, end));
            size_t id = rest.find("build-id ");
            if (id != std::string_view::npos) {
                std::string_view value = rest.substr(id + 9);
                value = value.substr(0, value.find_first_of(" ,;"));
                if (!value.empty() && !buildIDs.count(name)) buildIDs.emplace(name, std::string(value));
            }
            if (block == Block::stack) block = Block::after;
            continue;
        }
        if (text.starts_with("Stack trace of thread")) {
            block = block == Block::before ? Block::stack : Block::after;
            continue;
        }
        if (block != Block::stack) continue;
        if (text.empty()) {
            block = Block::after;
            continue;
        }
        if (auto frame = frameLine(text); frame && summary.frames.size() < maxFrames) {
            summary.frames.push_back(std::move(*frame));
        }
    }
    std::set<std::string> listed;
    for (const Frame& frame : summary.frames) {
        if (frame.image == "???" || !listed.insert(frame.image).second) continue;
        auto found = buildIDs.find(baseName(frame.image));
        if (found == buildIDs.end()) continue;
        summary.images.push_back(Image{frame.image, found->second, 0});
    }
    return summary;
}

std::vector<std::string> CrashReportSummary::lines() const {
    std::vector<std::string> out;
    out.push_back(timestamp + " \u00B7 " + appVersion + " (" + build + ") \u00B7 " + osVersion);
    if (exception) out.push_back("  exception    " + *exception);
    if (termination) out.push_back("  termination  " + *termination);
    for (const std::string& message : messages) out.push_back("  message      " + message);
    out.push_back(thread ? "  crashed thread (" + *thread + ")" : "  crashed thread");
    size_t width = 0;
    for (const Frame& frame : frames) width = std::max(width, Trim::characterCount(frame.image));
    width = std::min<size_t>(width, 28);
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        char number[24];
        std::snprintf(number, sizeof number, "%2zu", i);
        std::string text = std::string("    ") + number + "  " + padded(frame.image, width) + "  +0x" + lowerHex(frame.offset);
        if (frame.symbol) {
            text += "  " + *frame.symbol;
            if (frame.symbolOffset) text += " + " + std::to_string(*frame.symbolOffset);
        }
        out.push_back(std::move(text));
    }
    if (!images.empty()) {
        out.push_back("  images");
        for (const Image& image : images) {
            out.push_back("    " + padded(image.name, width) + "  0x" + lowerHex(image.base) + "  " + image.uuid);
        }
    }
    return out;
}

}  // namespace morrowlake
