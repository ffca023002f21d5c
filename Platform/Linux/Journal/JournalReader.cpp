#include "Platform/Linux/Journal/JournalReader.hpp"

#include <systemd/sd-id128.h>
#include <systemd/sd-journal.h>

#include <cerrno>
#include <cstring>

namespace morrowlake::platform::journal {

int read(const Query& query, const std::function<void(Entry&&)>& onEntry) {
    sd_journal* journal = nullptr;
    // The local files, system and user alike: CURRENT_USER alone hides a root process's own entries.
    int result = ::sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY);
    if (result < 0) return result;
    struct Closer {
        sd_journal* journal;
        ~Closer() { ::sd_journal_close(journal); }
    } closer{journal};

    // An open journal without files (no journald ever wrote here) cannot answer either.
    uint64_t usage = 0;
    if (::sd_journal_get_usage(journal, &usage) < 0 || usage == 0) return -ENOENT;

    for (const auto& [name, value] : query.matches) {
        std::string match = name + "=" + value;
        result = ::sd_journal_add_match(journal, match.data(), match.size());
        if (result < 0) return result;
    }
    result = ::sd_journal_seek_realtime_usec(journal, query.sinceRealtimeMicroseconds);
    if (result < 0) return result;

    while (true) {
        result = ::sd_journal_next(journal);
        if (result < 0) return result;
        if (result == 0) break;
        Entry entry;
        uint64_t usec = 0;
        if (::sd_journal_get_realtime_usec(journal, &usec) < 0) continue;
        // Seeking lands on the nearest entry; earlier ones are not ours to show.
        if (usec < query.sinceRealtimeMicroseconds) continue;
        entry.realtimeMicroseconds = usec;
        for (const std::string& field : query.fields) {
            const void* data = nullptr;
            size_t length = 0;
            if (::sd_journal_get_data(journal, field.c_str(), &data, &length) < 0) continue;
            const char* text = static_cast<const char*>(data);
            size_t prefix = field.size() + 1;  // "NAME="
            if (length < prefix || std::memcmp(text, field.data(), field.size()) != 0 || text[field.size()] != '=') continue;
            entry.fields.emplace(field, std::string(text + prefix, length - prefix));
        }
        onEntry(std::move(entry));
    }
    return 0;
}

std::string bootID() {
    sd_id128_t id{};
    if (::sd_id128_get_boot(&id) < 0) return "";
    char text[SD_ID128_STRING_MAX];
    return ::sd_id128_to_string(id, text);
}

}  // namespace morrowlake::platform::journal
