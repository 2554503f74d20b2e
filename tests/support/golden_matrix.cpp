#include "golden_matrix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "../dsf/album_fixture.h"
#include "album_join_in_place.h"
#include "deep_folders.h"
#include "dsf_writer.h"
#include "join_journal.h"

namespace dsftest {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// The tracks.

void PutSyncsafe(Bytes& bytes, std::uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7) {
        bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0x7f));
    }
}

// An ID3v2.4 tag holding the album title and the track number, as UTF-8 text frames.
Bytes AlbumTag(const std::string& album, const std::string& track) {
    Bytes frames;
    for (const auto& [id, text] : {std::pair<std::string, std::string>{"TALB", album},
                                   std::pair<std::string, std::string>{"TRCK", track}}) {
        frames.insert(frames.end(), id.begin(), id.end());
        PutSyncsafe(frames, static_cast<std::uint32_t>(text.size() + 1));
        frames.insert(frames.end(), {0, 0, 3});  // no flags; UTF-8
        frames.insert(frames.end(), text.begin(), text.end());
    }
    Bytes tag = {'I', 'D', '3', 4, 0, 0};
    PutSyncsafe(tag, static_cast<std::uint32_t>(frames.size()));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

// A stereo track of an album: seed tells its audio apart, audioBytes per channel end inside
// a block, and 0x00 pads each channel to its block's end as most writers pad.
Bytes AlbumTrack(std::size_t seed, std::uint64_t audioBytes, Bytes tag) {
    DsfFixture fixture;
    fixture.sampleCount = audioBytes * 8;
    fixture.sampleData.assign(albumtest::BlocksFor(audioBytes) * albumtest::kBlock * 2, 0);
    for (std::uint32_t channel = 0; channel < 2; ++channel) {
        const Bytes audio = albumtest::AudioOf(seed, channel, albumtest::TrackShape{audioBytes});
        for (std::uint64_t at = 0; at < audio.size(); ++at) {
            fixture.sampleData[albumtest::OffsetOf(2, channel, at) - albumtest::kHeaderSize] =
                audio[at];
        }
    }
    fixture.trailer = std::move(tag);
    return BuildDsf(fixture);
}

// Two groups of blocks, 5000 bytes of audio a channel and 3192 bytes of 0x00 after it.
DsfFixture PaddedTrack() {
    DsfFixture fixture;
    fixture.sampleCount = 5000 * 8;
    fixture.sampleData = BlockedSampleData(2, 4096, 5000, 2);
    fixture.trailer = Id3Trailer();
    return fixture;
}

void PutLittleEndian(Bytes& file, std::size_t offset, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) {
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Its writer gave the total size 1000 bytes too many and left the data chunk's own 12-byte
// header out of that chunk's size.
Bytes WrongHeader() {
    DsfFixture fixture = PaddedTrack();
    fixture.dataChunkSize = fixture.sampleData.size();
    Bytes file = BuildDsf(fixture);
    PutLittleEndian(file, 12, file.size() + 1000);
    return file;
}

// The padding and every 0x00 of the audio are 0x69 already.
Bytes AlreadySilent() {
    DsfFixture fixture = PaddedTrack();
    std::replace(fixture.sampleData.begin(), fixture.sampleData.end(), std::uint8_t{0},
                 std::uint8_t{0x69});
    return BuildDsf(fixture);
}

Bytes Garbage() {
    const std::string text = "These bytes are no DSF file, whatever the name says.\n";
    return Bytes(text.begin(), text.end());
}

// The padding of the file silenced, as the padding-only copy of an earlier run left it.
Bytes EarlierCopy(Bytes file) {
    const std::size_t padding = 4096 - 5000 % 4096;
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const std::size_t end = kSampleDataOffset + (2 + channel + 1) * 4096;
        std::fill(file.begin() + static_cast<std::ptrdiff_t>(end - padding),
                  file.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0x69});
    }
    return file;
}

fs::path Put(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    WriteFile(path, bytes);
    return path;
}

// The join of the album killed in a child once its first track took its source's name: the
// journal, the first track joined, the others' joined forms beside them and their originals.
void KillJoinAfterFirstReplacement(const std::vector<fs::path>& tracks) {
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("no child for the interrupted join");
    }
    if (child == 0) {
        dsf::InPlaceJoinOptions options;
        options.atStep = [](dsf::JoinStep step, std::size_t track) {
            if (step == dsf::JoinStep::kTrackReplaced && track == 0) {
                ::raise(SIGKILL);
            }
        };
        dsf::JoinAlbumInPlace(tracks, options);
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) ||
        WTERMSIG(status) != SIGKILL) {
        throw std::runtime_error("the join to interrupt was not killed where it should be");
    }
}

// The journal holds each file's size and modification time, which differ from run to run:
// every file the join left gets one fixed time, and the journal says so, as it would have had
// the join run at that time.
void StampAtFixedTime(const fs::path& folder) {
    constexpr std::int64_t kSeconds = 1600000000;  // September 2020
    const struct timespec times[2] = {{kSeconds, 0}, {kSeconds, 0}};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (::utimensat(AT_FDCWD, entry.path().c_str(), times, 0) != 0) {
            throw std::system_error(errno, std::generic_category(), "utimensat");
        }
    }
    std::error_code error;
    std::optional<std::vector<dsf::JournalEntry>> entries = dsf::ReadJournal(folder, error);
    if (!entries) {
        throw std::runtime_error("the interrupted join left no journal");
    }
    const auto stamp = [&](const fs::path& name) {
        return dsf::FileStamp{fs::file_size(folder / name), kSeconds, 0};
    };
    for (dsf::JournalEntry& entry : *entries) {
        // A replaced track: its source kept aside, its joined form under its name.
        const bool replaced = !fs::exists(folder / entry.joinedName);
        entry.source = stamp(replaced ? entry.keptName : entry.trackName);
        entry.joined = stamp(replaced ? entry.trackName : entry.joinedName);
    }
    if (const std::error_code written = dsf::WriteJournal(folder, *entries)) {
        throw std::system_error(written, "the journal");
    }
}

// ---------------------------------------------------------------------------------------
// The records.

std::string Fnv1a64(const Bytes& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string ModeOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "????";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

std::string EntryLine(const fs::directory_entry& entry, const std::string& relative) {
    const fs::file_status status = entry.symlink_status();
    switch (status.type()) {
        case fs::file_type::directory:
            return "dir   " + relative + "/";
        case fs::file_type::symlink:
            return "link  " + relative + " -> " + fs::read_symlink(entry.path()).string();
        case fs::file_type::fifo:
            return "fifo  " + relative + " " + ModeOf(entry.path());
        case fs::file_type::regular: {
            const Bytes bytes = ReadFile(entry.path());
            return "file  " + relative + " " + ModeOf(entry.path()) + " " +
                   std::to_string(bytes.size()) + " " + Fnv1a64(bytes);
        }
        default:
            return "other " + relative;
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool Updating() {
    const char* update = std::getenv("HUSHTAIL_UPDATE_GOLDENS");
    return update != nullptr && std::string(update) == "1";
}

// The first line at which the two texts part, for a failure that names it.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected);
    std::istringstream b(actual);
    std::string lineA;
    std::string lineB;
    for (int number = 1;; ++number) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) {
            return "the texts differ in their last line's end";
        }
        if (!moreA || !moreB || lineA != lineB) {
            return "line " + std::to_string(number) + ":\n  golden: " + (moreA ? lineA : "(end)") +
                   "\n  now:    " + (moreB ? lineB : "(end)");
        }
    }
}

}  // namespace

GoldenLibrary::GoldenLibrary(const fs::path& root) {
    const fs::path lib = root / "lib";
    const auto album = [&](const std::string& folder, const std::vector<std::string>& names,
                           std::size_t firstSeed, const std::vector<std::uint64_t>& audio,
                           bool tagged) {
        std::vector<fs::path> paths;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Bytes tag = tagged
                                  ? AlbumTag("Golden " + folder, std::to_string(i + 1) + "/" +
                                                                     std::to_string(names.size()))
                                  : Bytes{};
            paths.push_back(Put(lib / folder / names[i], AlbumTrack(firstSeed + i, audio[i], tag)));
        }
        return paths;
    };
    album("albumA", {"01.dsf", "02.dsf", "03.dsf"}, 0, {5000, 6500, 3000}, true);
    album("albumB", {"b1.dsf", "b2.dsf"}, 3, {4500, 7000}, false);
    const std::vector<fs::path> partial =
        album("partial", {"p1.dsf", "p2.dsf", "p3.dsf"}, 5, {5000, 5000, 5000}, false);
    album("refusing", {"r1.dsf", "r2.dsf"}, 8, {4200, 4300}, false);
    Put(lib / "refusing" / "r3.dsf", Garbage());
    const Bytes x = BuildDsf(PaddedTrack());
    Put(lib / "copies" / "x.dsf", x);
    Put(lib / "copies" / "x_Hushtail.dsf", EarlierCopy(x));
    KillJoinAfterFirstReplacement(
        album("interrupted", {"i1.dsf", "i2.dsf", "i3.dsf"}, 10, {5000, 6000, 7000}, false));
    StampAtFixedTime(lib / "interrupted");
    fs::permissions(Put(lib / "readonly" / "ro.dsf", BuildDsf(PaddedTrack())),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(lib / "fifo");
    if (::mkfifo((lib / "fifo" / "pipe.dsf").c_str(), 0644) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo");
    }
    deep_ = std::make_unique<DeepFolders>(lib / "unsearchable");
    fs::create_symlink("nowhere", lib / "gone");
    Put(lib / "badheader" / "hdr.dsf", WrongHeader());
    Put(lib / "silent" / "quiet.dsf", AlreadySilent());
    Put(lib / "twin" / "01.dsf", AlbumTrack(13, 4100, Bytes{}));

    items_ = {lib / "albumA",   lib / "albumB",       partial[0],          partial[2],
              lib / "refusing", lib / "copies",       lib / "interrupted", lib / "readonly",
              lib / "fifo",     lib / "unsearchable", lib / "gone",        lib / "badheader",
              lib / "silent",   lib / "twin"};
}

GoldenLibrary::~GoldenLibrary() = default;

std::string TreeListing(const fs::path& root) {
    std::map<std::string, std::string> lines;
    fs::recursive_directory_iterator entries(root);
    for (auto entry = fs::begin(entries); entry != fs::end(entries); ++entry) {
        const std::string relative = fs::relative(entry->path(), root).generic_string();
        if (entry->path().filename() == DeepFolders::LinkName()) {
            // Below it, the chain's paths grow past what the system takes.
            lines[relative] = "dir   " + relative + "/ (a chain too deep to name, not entered)";
            entries.disable_recursion_pending();
            continue;
        }
        lines[relative] = EntryLine(*entry, relative);
    }
    std::string listing;
    for (const auto& [relative, line] : lines) {
        listing += line + "\n";
    }
    return listing;
}

std::string Normalized(std::string text, const fs::path& root) {
    ReplaceAll(text, root.string(), "<work>");
    // How many of the chain's folders a path passes before it is too long depends on the
    // length of the temporary folder's path.
    const std::string link = "/" + DeepFolders::LinkName();
    for (std::size_t at = text.find(link); at != std::string::npos; at = text.find(link, at)) {
        std::size_t end = at;
        while (text.compare(end, link.size(), link) == 0) {
            end += link.size();
        }
        text.replace(at, end - at, "/<folders of 250 d>");
        at += 1;
    }
    return text;
}

std::string CheckGolden(const std::string& relative, const std::string& record) {
    const fs::path path = fs::path(HUSHTAIL_GOLDEN_DIR) / relative;
    if (Updating()) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << record;
        return out.good() ? "" : "could not write " + path.string();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return path.string() + " is missing; HUSHTAIL_UPDATE_GOLDENS=1 writes it";
    }
    const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (golden == record) {
        return "";
    }
    return path.string() + " differs at " + FirstDifference(golden, record) +
           "\nIf the change is meant, HUSHTAIL_UPDATE_GOLDENS=1 rewrites the goldens; review "
           "their diff before committing it.";
}

}  // namespace dsftest
