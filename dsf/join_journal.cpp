// The journal is a few lines of text: a first line that says what it is, one line per track
// with its three names in hexadecimal (a name may hold spaces, line breaks or bytes of no
// encoding), the source's size and time and the joined track's, and a last line with the
// count, so that anything but a whole journal is known for what it is. The first version had
// no kept name and no joined track's stamp; its journals are still read, so that a join cut
// short by an earlier version is finished.
#include "join_journal.h"

#include <charconv>
#include <cstdio>
#include <set>
#include <sstream>

#include "dsf_inspect.h"
#include "file_copy.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJournalName = ".hushtail-join";
constexpr std::string_view kJoinedPrefix = ".hushtail-join-";
constexpr std::string_view kKeptPrefix = ".hushtail-kept-";
constexpr std::string_view kJoinedSuffix = ".tmp";
constexpr std::string_view kFirstLine = "dsf-hushtail join journal 2";
constexpr std::string_view kFirstVersionLine = "dsf-hushtail join journal 1";
// The names hold no ".dsf": inside a folder, the intake takes up any file whose path does.
// A journal names at most a folder's tracks; anything longer is not one.
constexpr std::uint64_t kMostJournalBytes = 64 * 1024 * 1024;

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc() || end != hex.data() + i + 2) {
            return std::nullopt;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// A plain file name: no folder, and not a name that means one.
std::optional<fs::path> NameFromHex(std::string_view hex) {
    const std::optional<std::string> text = FromHex(hex);
    if (!text || text->empty() || *text == "." || *text == ".." ||
        text->find_first_of("/\\") != std::string::npos || text->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return PathFromText(*text);
}

bool ReadStamp(std::istringstream& fields, FileStamp& stamp) {
    return static_cast<bool>(fields >> stamp.size >> stamp.seconds >> stamp.nanoseconds);
}

// One line of the journal; withKept for the second version's, which names the original's
// place and the joined track's stamp too.
std::optional<JournalEntry> EntryOf(const std::string& line, bool withKept) {
    std::istringstream fields(line);
    std::string joined, track, kept;
    JournalEntry entry;
    if (!(fields >> joined >> track) || (withKept && !(fields >> kept)) ||
        !ReadStamp(fields, entry.source) || (withKept && !ReadStamp(fields, entry.joined)) ||
        !(fields >> std::ws).eof()) {
        return std::nullopt;
    }
    std::optional<fs::path> joinedName = NameFromHex(joined);
    std::optional<fs::path> trackName = NameFromHex(track);
    std::optional<fs::path> keptName = withKept ? NameFromHex(kept) : fs::path();
    if (!joinedName || !IsJoinedTrackName(*joinedName) || !trackName ||
        !HasDsfExtension(*trackName) || !keptName || (withKept && !IsKeptTrackName(*keptName))) {
        return std::nullopt;
    }
    entry.joinedName = std::move(*joinedName);
    entry.trackName = std::move(*trackName);
    entry.keptName = std::move(*keptName);
    return entry;
}

// Whether any name stands twice among the entries: a journal the join wrote never names a
// file twice, and one that did could rename a track over another.
bool NamesRepeat(const std::vector<JournalEntry>& entries) {
    std::set<std::string> names;
    for (const JournalEntry& entry : entries) {
        for (const fs::path* name : {&entry.joinedName, &entry.trackName, &entry.keptName}) {
            if (!name->empty() && !names.insert(PathKey(PathText(*name))).second) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool HoldsUnfinishedJoin(const fs::path& folder) {
    std::error_code error;
    return fs::symlink_status(JournalPathIn(folder), error).type() != fs::file_type::not_found &&
           !error;
}

fs::path JournalPathIn(const fs::path& folder) {
    return folder / fs::path(std::string(kJournalName));
}

fs::path JoinedTrackPathIn(const fs::path& folder, std::size_t track) {
    return folder / fs::path(std::string(kJoinedPrefix) + std::to_string(track) +
                             std::string(kJoinedSuffix));
}

namespace {

// A name of the form prefix, a number, ".tmp".
bool IsNumberedName(const fs::path& name, std::string_view prefix) {
    const std::string text = PathText(name.filename());
    if (text != PathText(name) || !text.starts_with(prefix) || !text.ends_with(kJoinedSuffix)) {
        return false;
    }
    const std::string_view number(text.data() + prefix.size(),
                                  text.size() - prefix.size() - kJoinedSuffix.size());
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

fs::path KeptTrackPathIn(const fs::path& folder, std::size_t track) {
    return folder /
           fs::path(std::string(kKeptPrefix) + std::to_string(track) + std::string(kJoinedSuffix));
}

bool IsJoinedTrackName(const fs::path& name) {
    return IsNumberedName(name, kJoinedPrefix);
}

bool IsKeptTrackName(const fs::path& name) {
    return IsNumberedName(name, kKeptPrefix);
}

bool IsJoinLeftover(const fs::path& name) {
    if (PathText(name.filename()) == std::string(kJournalName) + std::string(kJoinedSuffix)) {
        return true;  // a journal never put in place
    }
    return IsJoinedTrackName(name.filename()) || IsKeptTrackName(name.filename());
}

std::string JournalText(const std::vector<JournalEntry>& entries) {
    const auto stamp = [](const FileStamp& of) {
        return std::to_string(of.size) + " " + std::to_string(of.seconds) + " " +
               std::to_string(of.nanoseconds);
    };
    // Entries read from a journal of the first version are written back in that version.
    const bool firstVersion = !entries.empty() && entries.front().keptName.empty();
    std::string text = std::string(firstVersion ? kFirstVersionLine : kFirstLine) + "\n";
    for (const JournalEntry& entry : entries) {
        text += Hex(PathText(entry.joinedName)) + " " + Hex(PathText(entry.trackName)) + " ";
        if (!firstVersion) {
            text += Hex(PathText(entry.keptName)) + " " + stamp(entry.source) + " " +
                    stamp(entry.joined) + "\n";
        } else {
            text += stamp(entry.source) + "\n";
        }
    }
    return text + "end " + std::to_string(entries.size()) + "\n";
}

std::optional<std::vector<JournalEntry>> JournalEntriesOf(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || (line != kFirstLine && line != kFirstVersionLine)) {
        return std::nullopt;
    }
    const bool withKept = line == kFirstLine;
    std::vector<JournalEntry> entries;
    while (std::getline(lines, line)) {
        if (line == "end " + std::to_string(entries.size())) {
            // Nothing may follow the last line.
            if (lines.peek() != std::char_traits<char>::eof() || NamesRepeat(entries)) {
                return std::nullopt;
            }
            return entries;
        }
        std::optional<JournalEntry> entry = EntryOf(line, withKept);
        if (!entry) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    return std::nullopt;
}

std::error_code WriteJournal(const fs::path& folder, const std::vector<JournalEntry>& entries) {
    // Under a name of its own, which IsJoinLeftover knows: a journal left there by a write
    // that was cut short is never taken for one put in place.
    const fs::path written =
        folder / fs::path(std::string(kJournalName) + std::string(kJoinedSuffix));
    return WriteWholeFile(JournalPathIn(folder), JournalText(entries), written);
}

std::optional<std::vector<JournalEntry>> ReadJournal(const fs::path& folder,
                                                     std::error_code& error) {
    error.clear();
    std::error_code statusError;
    if (fs::symlink_status(JournalPathIn(folder), statusError).type() == fs::file_type::not_found) {
        return std::nullopt;
    }
    RegularFile file;
    if (const std::error_code openError =
            file.Open(JournalPathIn(folder), RegularFile::Access::kRead)) {
        error = openError;
        return std::nullopt;
    }
    if (file.Size() > kMostJournalBytes) {
        error = std::make_error_code(std::errc::illegal_byte_sequence);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    const std::optional<std::size_t> got = file.ReadAt(0, text.data(), text.size(), error);
    if (!got) {
        return std::nullopt;
    }
    text.resize(*got);
    std::optional<std::vector<JournalEntry>> entries = JournalEntriesOf(text);
    if (!entries) {
        error = std::make_error_code(std::errc::illegal_byte_sequence);
    }
    return entries;
}

}  // namespace dsf
