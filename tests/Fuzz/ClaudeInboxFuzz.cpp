// libFuzzer target: bytes as the Claude hook inbox, through the line parser and through the
// staging that reads the inbox file, moves it aside and removes it once committed. Nothing may
// crash or leak; only complete lines are consumed, and the partial one after them adds
// nothing; the staged read gives what the parser gives; a committed staged file goes and
// leaves no input behind.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Collectors/Agents/Claude/ClaudeInboxFiles.hpp"
#include "Core/Agents/Claude/ClaudeInboxParser.hpp"
#include "tests/Fuzz/FuzzFolder.hpp"

using morrowlake::ClaudeInboxFiles;
using morrowlake::ClaudeInboxParser;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ClaudeInboxParser::Result parsed = ClaudeInboxParser::parse(bytes);
    const size_t consumed = static_cast<size_t>(parsed.consumedBytes);
    check(parsed.consumedBytes >= 0 && consumed <= size);
    check(consumed == 0 || bytes[consumed - 1] == '\n');
    check(bytes.find('\n', consumed) == std::string_view::npos);
    int64_t lines = 0;
    for (char c : bytes.substr(0, consumed)) lines += c == '\n';
    check(static_cast<int64_t>(parsed.events.size()) + parsed.malformedLines <= lines);
    check(ClaudeInboxParser::parse(bytes.substr(0, consumed)) == parsed);
    (void)parsed.prompts();

    // The same bytes as the inbox file.
    const std::filesystem::path inbox = (morrowlake::fuzz::folder() / "inbox.jsonl");
    std::error_code ignored;
    std::filesystem::remove(ClaudeInboxFiles::stagedURL(inbox), ignored);
    {
        std::ofstream out(inbox, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(size));
    }
    const std::optional<ClaudeInboxFiles::Read> read = ClaudeInboxFiles::prepare(inbox, {});
    check(read.has_value());
    check(read->result == parsed);
    check(read->checkpoint.offset == parsed.consumedBytes);
    // Read to a complete last line: moved aside, a fresh inbox in its place.
    check(read->staged == (consumed > 0 && consumed == size));
    if (read->staged) {
        check(ClaudeInboxFiles::removeCommitted(*read));
        check(!ClaudeInboxFiles::hasInput(inbox));
    } else {
        // From the checkpoint nothing is read again.
        const std::optional<ClaudeInboxFiles::Read> again = ClaudeInboxFiles::prepare(inbox, read->checkpoint);
        check(again && again->result.events.empty() && again->result.consumedBytes == 0);
    }
    return 0;
}
