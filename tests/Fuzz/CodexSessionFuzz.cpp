// libFuzzer target: a Codex session file read from a cursor. The first line of the input is
// the cursor as stored (JSON; one that does not decode stands for a fresh cursor), the rest the
// file. Nothing may crash or leak; the cursor moves past complete lines only; what is left
// after it gives nothing more; and the file form reads exactly what the text form reads.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Agents/Codex/CodexSessionParser.hpp"
#include "tests/Fuzz/FuzzFolder.hpp"

using morrowlake::CodexSessionParser;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t firstLine = input.find('\n');
    const std::string_view cursorText = firstLine == std::string_view::npos ? input : input.substr(0, firstLine);
    const std::string file(firstLine == std::string_view::npos ? std::string_view() : input.substr(firstLine + 1));
    CodexSessionParser::State cursor;
    try {
        cursor = nlohmann::json::parse(cursorText).get<CodexSessionParser::State>();
    } catch (const std::exception&) {
        cursor = CodexSessionParser::State{};
    }

    // The text form: `file` is what follows the cursor's offset.
    const CodexSessionParser::Result read = CodexSessionParser::parse(file, cursor);
    const int64_t consumed = read.state.offset - cursor.offset;
    check(consumed >= 0 && consumed <= static_cast<int64_t>(file.size()));
    check(consumed == 0 || file[static_cast<size_t>(consumed) - 1] == '\n');
    check(read.fileSize == static_cast<int64_t>(file.size()));
    const CodexSessionParser::Result rest = CodexSessionParser::parse(file.substr(static_cast<size_t>(consumed)), read.state);
    check(rest.prompts.empty() && rest.tasks.empty() && rest.state == read.state);
    nlohmann::json stored = read.state;  // the cursor as it is stored
    (void)stored.dump();

    // The file form from the same cursor: its offset within the file, else from the start.
    {
        std::ofstream out((morrowlake::fuzz::folder() / "rollout.jsonl"), std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    const CodexSessionParser::Result fromFile = CodexSessionParser::parse((morrowlake::fuzz::folder() / "rollout.jsonl"), cursor);
    CodexSessionParser::State start = cursor;
    if (start.offset < 0 || start.offset > static_cast<int64_t>(file.size())) start.offset = 0;
    CodexSessionParser::Result expected = CodexSessionParser::parse(file.substr(static_cast<size_t>(start.offset)), start);
    expected.fileSize = static_cast<int64_t>(file.size());
    check(fromFile == expected);
    return 0;
}
