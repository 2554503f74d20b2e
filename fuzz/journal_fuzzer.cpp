// Feeds arbitrary bytes to the reader of a join's journal, which a later run trusts with the
// names it renames over an album's tracks. Checks what holds for every input: a journal read
// names only plain files of its folder: DSF tracks, each joined track and kept original by a
// name a join writes; what it
// reads is written back to a journal that reads the same; and a journal cut short anywhere is
// never read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dsf_inspect.h"
#include "fuzz_support.h"
#include "join_journal.h"

namespace {

bool IsPlainName(const std::filesystem::path& name) {
    const std::string text = dsf::PathText(name);
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of("/\\") == std::string::npos && text.find('\0') == std::string::npos &&
           name == name.filename();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::vector<dsf::JournalEntry>> entries = dsf::JournalEntriesOf(text);
    if (!entries) {
        return 0;
    }
    for (const dsf::JournalEntry& entry : *entries) {
        HUSHFUZZ_CHECK(IsPlainName(entry.joinedName), "a joined track outside the folder");
        HUSHFUZZ_CHECK(IsPlainName(entry.trackName), "a track outside the folder");
        HUSHFUZZ_CHECK(dsf::IsJoinedTrackName(entry.joinedName), "a joined track of another name");
        HUSHFUZZ_CHECK(entry.keptName.empty() || dsf::IsKeptTrackName(entry.keptName),
                       "an original kept under another name");
        HUSHFUZZ_CHECK(dsf::HasDsfExtension(entry.trackName), "a track that is not a DSF file");
    }
    HUSHFUZZ_CHECK(dsf::JournalEntriesOf(dsf::JournalText(*entries)) == entries,
                   "written back, the journal reads otherwise");
    for (const std::size_t cut : {size / 2, size - 1, size % 97}) {
        if (cut < size && text.find("\nend ", cut) != std::string::npos) {
            HUSHFUZZ_CHECK(!dsf::JournalEntriesOf(text.substr(0, cut)),
                           "a journal cut short at " + std::to_string(cut) + " was read");
        }
    }
    return 0;
}
