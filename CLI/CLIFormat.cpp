#include "CLI/CLIFormat.hpp"

#include <cstdio>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"

namespace morrowlake {

namespace {

std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        position += to.size();
    }
    return text;
}

}  // namespace

std::string CLIFormat::padded(std::string_view text, size_t width) {
    size_t count = Trim::characterCount(text);
    std::string result(text);
    result.append(count < width ? width - count : 1, ' ');
    return result;
}

std::string CLIFormat::printable(std::string_view text) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            result += replacement;
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            result += replacement;  // U+0080 to U+009F
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string CLIFormat::cut(std::string_view text, size_t limit, size_t keep) {
    if (Trim::characterCount(text) <= limit) return std::string(text);
    return Trim::clamp(text, static_cast<int64_t>(keep)) + "…";
}

std::string CLIFormat::timestamp(int64_t seconds) {
    Instant instant = instantIfRepresentable(seconds).value_or(Instant{});
    return Calendar::current().format(instant, "yyyy-MM-dd HH:mm:ss");
}

std::string CLIFormat::bytes(int64_t count) {
    if (count <= 0) return "0 B";
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(count);
    size_t unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[64];
    snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

std::string CLIFormat::line(const Event& event) {
    std::string text;
    if (event.key) text = replacingAll(*event.key, std::string_view(&WindowKey::separator, 1), " · ");
    if (text.empty() && event.payload) text = *event.payload;
    text = replacingAll(std::move(text), "\n", " ");
    text = cut(text, 70, 69);

    std::string line = timestamp(event.ts) + "  ";
    line += padded(event.kind.rawValue(), 8);
    line += padded(cut(event.source, 22, 21), 24);
    line += text;
    if (event.samples && *event.samples >= 2) line += "  ×" + std::to_string(*event.samples);
    return line;
}

std::string CLIFormat::line(const DayRecord& record) {
    std::string minutes = record.activeMinutes ? std::to_string(*record.activeMinutes) + " min" : "—";
    std::string note = replacingAll(record.dayNote.value_or(""), "\n", " ");
    std::string line = record.date + "  ";
    line += padded(record.status.rawValue(), 9);
    line += padded(minutes, 9);
    line += padded(record.model.value_or("—"), 20);
    line += cut(note, 60, 59);
    return line;
}

}  // namespace morrowlake
