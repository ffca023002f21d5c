#include "Collectors/Agents/Claude/ClaudeInboxFiles.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/JSONLines.hpp"
#include "Platform/Linux/Files/FileStatus.hpp"

namespace morrowlake {

namespace fs = std::filesystem;
using platform::files::FileStatus;

namespace {

// None when nothing is there; other failures are thrown.
std::optional<FileStatus> statusIfPresent(const fs::path& path) {
    int error = 0;
    auto status = FileStatus::read(path.string(), true, &error);
    if (!status && error != ENOENT && error != ENOTDIR) {
        throw FileError::fromErrno(path, error, "Could not read the attributes of");
    }
    return status;
}

}  // namespace

fs::path ClaudeInboxFiles::stagedURL(const fs::path& inbox) { return fs::path(inbox.string() + ".pending"); }

std::string ClaudeInboxFiles::shortestDecimal(double value) {
    if (!std::isfinite(value)) return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string text = buffer;
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string ClaudeInboxFiles::identityText(uint64_t device, uint64_t inode, std::optional<double> birth) {
    return std::to_string(device) + ":" + std::to_string(inode) + ":" + shortestDecimal(birth.value_or(0.0));
}

ClaudeInboxFiles::Observed ClaudeInboxFiles::identity(const fs::path& file) {
    int error = 0;
    auto status = FileStatus::read(file.string(), true, &error);
    if (!status) throw FileError::fromErrno(file, error, "Could not read the attributes of");
    Observed observed;
    observed.hasBirthTime = status->birth.has_value();
    observed.identity = identityText(status->device, status->inode,
                                     status->birth ? std::optional<double>(status->birth->unixSeconds()) : std::nullopt);
    observed.size = static_cast<int64_t>(status->size);
    observed.modified = status->modification.unixSeconds();
    return observed;
}

ClaudeInboxCheckpoint ClaudeInboxFiles::checkpoint(const Observed& file, int64_t offset) {
    ClaudeInboxCheckpoint result{file.identity, offset, std::nullopt, std::nullopt};
    if (!file.hasBirthTime) {
        result.size = file.size;
        result.modified = file.modified;
    }
    return result;
}

ClaudeInboxFiles::Observed ClaudeInboxFiles::afterRead(const fs::path& file, const Observed& before) {
    // Without a birth time the size and modification time are recorded; taken together after
    // the read, so that a file left alone matches them exactly next time.
    return before.hasBirthTime ? before : identity(file);
}

bool ClaudeInboxFiles::hasInput(const fs::path& inbox) {
    if (statusIfPresent(stagedURL(inbox))) return true;
    if (auto status = statusIfPresent(inbox)) return status->size > 0;
    return false;
}

std::optional<ClaudeInboxFiles::Read> ClaudeInboxFiles::prepare(const fs::path& inbox,
                                                                const ClaudeInboxCheckpoint& checkpoint) {
    const fs::path staged = stagedURL(inbox);
    const bool fromStaged = statusIfPresent(staged).has_value();
    const fs::path source = fromStaged ? staged : inbox;
    if (!fromStaged && !statusIfPresent(inbox)) return std::nullopt;

    const Observed file = identity(source);
    const int64_t start = checkpoint.appliesTo(file.identity, file.size, file.modified) ? checkpoint.offset : 0;
    const JSONLines::ReadResult bytes = JSONLines::read(source, start);
    ClaudeInboxParser::Result result = ClaudeInboxParser::parse(bytes.bytes);
    const int64_t newOffset = bytes.startOffset + result.consumedBytes;

    if (fromStaged || newOffset < 1 || newOffset != bytes.fileSize) {
        const bool more = !bytes.reachesTheEnd() && newOffset != start;
        return Read{source, ClaudeInboxFiles::checkpoint(afterRead(source, file), newOffset), std::move(result),
                    fromStaged, more};
    }

    if (::rename(inbox.c_str(), staged.c_str()) != 0) throw FileError::fromErrno(inbox, errno, "Could not move");
    // The hook script may already have made a new inbox; then this one is not needed.
    const int fd = ::open(inbox.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return Read{staged, ClaudeInboxFiles::checkpoint(afterRead(staged, file), bytes.fileSize), std::move(result),
                true};
}

bool ClaudeInboxFiles::removeCommitted(const Read& read) {
    if (!read.staged) return false;
    const Observed file = identity(read.url);
    if (!read.checkpoint.identity || *read.checkpoint.identity != file.identity) return false;
    if (file.size != read.checkpoint.offset) return false;
    if (::unlink(read.url.c_str()) != 0) throw FileError::fromErrno(read.url, errno, "Could not remove");
    return true;
}

}  // namespace morrowlake
