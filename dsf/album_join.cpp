// Planning an album's join from bounded reads of its tracks.
#include "album_join.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "dsf_inspect.h"
#include "file_copy.h"
#include "file_read_buffer.h"
#include "id3_text.h"
#include "join_journal.h"
#include "natural_order.h"
#include "regular_file.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBlock = kBlockSize;

std::uint64_t BlocksFor(std::uint64_t bytes) {
    return bytes / kBlock + (bytes % kBlock != 0);
}

// ---- The checks that need no read of a track ----

std::string KeyOf(const fs::path& path) {
    return PathKey(PathText(path.lexically_normal()));
}

// The first of the folder's files that is not in the run, else the first track of the run
// that is not among the folder's files.
std::optional<fs::path> NotInBoth(const std::vector<AlbumTrack>& tracks,
                                  const std::vector<fs::path>& folderFiles) {
    std::unordered_set<std::string> inRun;
    for (const AlbumTrack& track : tracks) {
        inRun.insert(KeyOf(track.path));
    }
    std::unordered_set<std::string> inFolder;
    for (const fs::path& file : folderFiles) {
        if (!inRun.contains(KeyOf(file))) {
            return file;
        }
        inFolder.insert(KeyOf(file));
    }
    for (const AlbumTrack& track : tracks) {
        if (!inFolder.contains(KeyOf(track.path))) {
            return track.path;
        }
    }
    return std::nullopt;
}

// The first file named as the copy of another file of the folder.
std::optional<fs::path> EarlierCopyAmong(const std::vector<fs::path>& files) {
    std::unordered_set<std::string> names;
    for (const fs::path& file : files) {
        names.insert(PathKey(PathText(file.filename())));
    }
    for (const fs::path& file : files) {
        const NameParts name = SplitFileName(file);
        if (name.base.size() > kOutputSuffix.size() && name.base.ends_with(kOutputSuffix)) {
            const std::string original =
                name.base.substr(0, name.base.size() - kOutputSuffix.size()) + name.extension;
            if (names.contains(PathKey(original))) {
                return file;
            }
        }
    }
    return std::nullopt;
}

// The first track whose album title differs from an earlier track's.
std::optional<fs::path> AlbumsDiffer(const std::vector<AlbumTrack>& tracks) {
    const std::string* first = nullptr;
    for (const AlbumTrack& track : tracks) {
        if (!track.album) {
            continue;
        }
        if (first == nullptr) {
            first = &*track.album;
        } else if (*track.album != *first) {
            return track.path;
        }
    }
    return std::nullopt;
}

// The first track whose number does not rise above the one before it, when every track has
// one: a track without a number says nothing about the order.
std::optional<fs::path> OutOfOrder(const std::vector<AlbumTrack>& tracks) {
    if (!std::all_of(tracks.begin(), tracks.end(),
                     [](const AlbumTrack& track) { return track.trackNumber.has_value(); })) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < tracks.size(); ++i) {
        if (*tracks[i].trackNumber <= *tracks[i - 1].trackNumber) {
            return tracks[i].path;
        }
    }
    return std::nullopt;
}

bool NaturallyBefore(const AlbumTrack& a, const AlbumTrack& b) {
    return NaturalLess(PathText(a.path.filename()), PathText(b.path.filename()));
}

AlbumPlan NotJoined(JoinCause cause, fs::path causedBy) {
    AlbumPlan plan;
    plan.notJoined = cause;
    plan.causedBy = std::move(causedBy);
    return plan;
}

std::optional<AlbumPlan> FolderVerdict(const std::vector<AlbumTrack>& tracks,
                                       const std::vector<fs::path>& folderFiles) {
    if (const std::optional<fs::path> missing = NotInBoth(tracks, folderFiles)) {
        return NotJoined(JoinCause::kIncomplete, *missing);
    }
    if (const std::optional<fs::path> copy = EarlierCopyAmong(folderFiles)) {
        return NotJoined(JoinCause::kHoldsCopies, *copy);
    }
    if (tracks.size() < 2) {
        return NotJoined(JoinCause::kSingleTrack, tracks.empty() ? fs::path() : tracks[0].path);
    }
    if (const std::optional<fs::path> track = AlbumsDiffer(tracks)) {
        return NotJoined(JoinCause::kAlbumsDiffer, *track);
    }
    if (const std::optional<fs::path> track = OutOfOrder(tracks)) {
        return NotJoined(JoinCause::kTrackOrder, *track);
    }
    return std::nullopt;
}

// ---- Reading the tracks ----

// What every track of an album must share.
struct TrackFormat {
    std::uint32_t channelCount = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bitsPerSample = 0;

    bool operator==(const TrackFormat&) const = default;
};

// What reading one track found: the source, or the cause that keeps it out of a join.
struct TrackRead {
    AlbumSource source;
    TrackFormat format;
    std::optional<JoinCause> cause;  // kLayout, or kFormatsDiffer for a block size not 4096
    std::optional<LayoutProblem> layoutProblem;
};

TrackRead LayoutFault(TrackRead read, std::optional<LayoutProblem> problem) {
    read.cause =
        problem == LayoutProblem::kBlockSize ? JoinCause::kFormatsDiffer : JoinCause::kLayout;
    read.layoutProblem = problem;
    return read;
}

// The header as the scan found it laid out, and the format it gives.
bool ReadHeader(FileStream& in, const FixedLayoutScan& fixed, TrackRead& read) {
    const std::string_view header = in.Buffer().ReadRange(0, kFixedHeaderSize);
    if (header.size() != kFixedHeaderSize) {
        return false;
    }
    std::memcpy(read.source.header.data(), header.data(), header.size());
    read.format = {fixed.scan.fmt->channelCount, *fixed.scan.sampleRate,
                   fixed.scan.fmt->bitsPerSample};
    read.source.channelCount = fixed.scan.fmt->channelCount;
    read.source.sampleCount = fixed.scan.fmt->sampleCount;
    read.source.audioBytes = AudioBytesPerChannel(*fixed.scan.fmt);
    return true;
}

// The album title and track number of the ID3 tag that begins at begin, read up to
// kMostTagBytes; nothing when there is none or it cannot be read.
void ReadTagInto(const RegularFile& file, std::uint64_t begin, AlbumTrack& track) {
    if (begin >= file.Size()) {
        return;
    }
    std::string tag(static_cast<std::size_t>(std::min(file.Size() - begin, kMostTagBytes)), '\0');
    std::error_code error;
    const std::optional<std::size_t> got = file.ReadAt(begin, tag.data(), tag.size(), error);
    tag.resize(got.value_or(0));
    const Id3TextFrames frames = ReadId3TextFrames(tag);
    track.album = frames.album;
    if (frames.trackNumber) {
        track.trackNumber = TrackNumberOf(*frames.trackNumber);
    }
}

// Where the tag of a track would begin: the end of its sample data as its fixed layout gives
// it, or, in a file not laid out so, as a scan for its chunks finds it; such a track is not
// joined, but its tag may still say first that the album is not one.
std::optional<std::uint64_t> TagBegin(FileStream& in, const RegularFile& file,
                                      const FixedLayoutScan& fixed) {
    if (fixed.scan.dataChunk) {
        return fixed.scan.dataChunk->sampleDataEnd;
    }
    in.clear();
    const ScanResult scan = ScanDsfStructure(in, file.Size());
    in.clear();
    if (!scan.dataChunk) {
        return std::nullopt;
    }
    return scan.dataChunk->sampleDataEnd;
}

// The header, the end of the sample data and the last group of blocks of the open file, and
// with withTag what its tag says, in one open: the plan reads every track once.
TrackRead ReadTrackFrom(const RegularFile& file, FileStream& in, bool withTag, AlbumTrack& track,
                        std::error_code& error) {
    TrackRead read;
    read.source.path = track.path;
    read.source.stamp = file.Stamp();
    const FixedLayoutScan fixed = ScanFixedLayout(in, file.Size());
    if (withTag) {
        if (const std::optional<std::uint64_t> tag = TagBegin(in, file, fixed)) {
            ReadTagInto(file, *tag, track);
        }
    }
    if (fixed.problem) {
        return LayoutFault(std::move(read), fixed.problem);
    }
    if (!ReadHeader(in, fixed, read)) {
        error = std::make_error_code(std::errc::io_error);
        return read;
    }
    in.clear();
    const Diagnosis diagnosis = Diagnose(in, error);
    if (error) {
        return read;
    }
    if (diagnosis.padding == PaddingState::kUnknown) {
        return LayoutFault(std::move(read), diagnosis.unknownBecause);
    }
    read.source.sampleDataEnd = diagnosis.sampleDataEnd;
    read.source.zeroRuns = diagnosis.zeroRuns;
    if (diagnosis.tagAfterSamples) {
        read.source.tag = ByteRange{diagnosis.sampleDataEnd, diagnosis.fileSize};
    } else if (diagnosis.sampleDataEnd != diagnosis.fileSize) {
        read.cause = JoinCause::kLayout;
    }
    return read;
}

// One track read for the plan, with withTag its tag too; error is set when it cannot be read.
TrackRead ReadTrack(AlbumTrack& track, bool withTag, std::error_code& error) {
    RegularFile file;
    if ((error = file.Open(track.path, RegularFile::Access::kRead))) {
        TrackRead read;
        read.source.path = track.path;
        return read;
    }
    FileStream in(file);
    return ReadTrackFrom(file, in, withTag, track, error);
}

// The first track that keeps the album from being joined, as a plan that says so.
std::optional<AlbumPlan> TrackVerdict(const std::vector<TrackRead>& reads) {
    for (const TrackRead& read : reads) {
        if (read.cause == JoinCause::kLayout) {
            AlbumPlan plan = NotJoined(JoinCause::kLayout, read.source.path);
            plan.layoutProblem = read.layoutProblem;
            return plan;
        }
    }
    for (const TrackRead& read : reads) {
        if (read.cause || read.format != reads.front().format) {
            return NotJoined(JoinCause::kFormatsDiffer, read.source.path);
        }
    }
    for (std::size_t i = 0; i + 1 < reads.size(); ++i) {
        if (reads[i].source.sampleCount % 8 != 0) {
            return NotJoined(JoinCause::kUnaligned, reads[i].source.path);
        }
    }
    return std::nullopt;
}

// ---- The join itself ----

// The pieces of the sources that bytes [begin, end) of the album's audio are made of, the
// album's audio being every source's audio after the one before it.
std::vector<StreamPiece> PiecesOf(const std::vector<AlbumSource>& sources, std::uint64_t begin,
                                  std::uint64_t end) {
    std::vector<StreamPiece> pieces;
    std::uint64_t sourceStart = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::uint64_t sourceEnd = sourceStart + sources[i].audioBytes;
        const std::uint64_t from = std::max(begin, sourceStart);
        const std::uint64_t to = std::min(end, sourceEnd);
        if (from < to) {
            pieces.push_back({i, from - sourceStart, to - sourceStart});
        }
        sourceStart = sourceEnd;
    }
    return pieces;
}

HeaderFields JoinedHeader(const AlbumSource& source, std::uint64_t audioBytes) {
    const std::uint64_t dataBytes = BlocksFor(audioBytes) * source.channelCount * kBlock;
    const std::uint64_t tagSize = source.tag ? source.tag->Size() : 0;
    HeaderFields header;
    header.dataChunkSize = kDataHeaderSize + dataBytes;
    header.totalFileSize = kFixedHeaderSize + dataBytes + tagSize;
    header.metadataPointer = source.tag ? kFixedHeaderSize + dataBytes : 0;
    return header;
}

// Each track but the last takes what it received and its own audio up to its last whole
// block; the last takes all that is left, so the album's audio is cut again, not changed.
AlbumPlan JoinTracks(std::vector<AlbumSource> sources) {
    AlbumPlan plan;
    plan.sources = std::move(sources);
    std::uint64_t taken = 0;     // of the album's audio, per channel
    std::uint64_t received = 0;  // the fragment the track gets from the one before
    for (std::size_t i = 0; i < plan.sources.size(); ++i) {
        const AlbumSource& source = plan.sources[i];
        const bool last = i + 1 == plan.sources.size();
        const std::uint64_t held = received + source.audioBytes;
        TrackJoin track;
        track.source = i;
        track.audioBytes = last ? held : held / kBlock * kBlock;
        if (track.audioBytes == 0 && !last) {
            return NotJoined(JoinCause::kShortTrack, source.path);
        }
        track.sampleCount = last ? received * 8 + source.sampleCount : track.audioBytes * 8;
        track.pieces = PiecesOf(plan.sources, taken, taken + track.audioBytes);
        track.header = JoinedHeader(source, track.audioBytes);
        taken += track.audioBytes;
        received = held - track.audioBytes;
        plan.tracks.push_back(std::move(track));
    }
    return plan;
}

AlbumPlan ReadFailed(fs::path track) {
    AlbumPlan plan;
    plan.causedBy = std::move(track);
    return plan;
}

// The plan of the tracks read, in album order: the first that keeps the album from being
// joined says why, else the tracks are joined.
AlbumPlan PlanOfReads(std::vector<TrackRead> reads) {
    if (std::optional<AlbumPlan> verdict = TrackVerdict(reads)) {
        return std::move(*verdict);
    }
    std::vector<AlbumSource> sources;
    for (TrackRead& read : reads) {
        sources.push_back(std::move(read.source));
    }
    return JoinTracks(std::move(sources));
}

}  // namespace

AlbumPlan PlanAlbumJoin(const std::vector<AlbumTrack>& tracksGiven,
                        const std::vector<fs::path>& dsfFilesInFolder, std::error_code& error) {
    error.clear();
    // A shell gives 1, 10, 11, 2: joined in that order, each track's tail would open another
    // track, and a second join would move the blocks again.
    std::vector<AlbumTrack> tracksInRun = tracksGiven;
    std::stable_sort(tracksInRun.begin(), tracksInRun.end(), NaturallyBefore);
    if (std::optional<AlbumPlan> verdict = FolderVerdict(tracksInRun, dsfFilesInFolder)) {
        return std::move(*verdict);
    }
    std::vector<TrackRead> reads;
    for (AlbumTrack& track : tracksInRun) {
        reads.push_back(ReadTrack(track, false, error));
        if (error) {
            return ReadFailed(track.path);
        }
    }
    return PlanOfReads(std::move(reads));
}

std::vector<fs::path> DsfFilesIn(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> files;
    // Never throws: a listing that breaks off is an error, not an exception.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code statusError;
        if (HasDsfExtension(entry->path()) && entry->is_regular_file(statusError)) {
            files.push_back(entry->path());
        }
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return NaturalLess(PathText(a.filename()), PathText(b.filename()));
    });
    return files;
}

std::vector<std::vector<std::size_t>> AlbumsAmong(const std::vector<fs::path>& paths) {
    std::vector<std::vector<std::size_t>> albums;
    std::unordered_map<std::string, std::size_t> byFolder;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto [at, added] = byFolder.emplace(KeyOf(paths[i].parent_path()), albums.size());
        if (added) {
            albums.emplace_back();
        }
        albums[at->second].push_back(i);
    }
    for (std::vector<std::size_t>& album : albums) {
        std::stable_sort(album.begin(), album.end(), [&paths](std::size_t a, std::size_t b) {
            return NaturalLess(PathText(paths[a].filename()), PathText(paths[b].filename()));
        });
    }
    return albums;
}

AlbumPlan PlanAlbum(const std::vector<fs::path>& tracksInRun, std::error_code& error) {
    error.clear();
    if (tracksInRun.empty()) {
        return NotJoined(JoinCause::kSingleTrack, {});
    }
    const fs::path given = tracksInRun.front().parent_path();
    const fs::path folder = given.empty() ? fs::path(".") : given;
    const std::vector<fs::path> folderFiles = DsfFilesIn(folder, error);
    if (error) {
        return {};
    }
    std::error_code statusError;
    if (fs::exists(fs::symlink_status(JournalPathIn(folder), statusError))) {
        return NotJoined(JoinCause::kInterruptedJoin, JournalPathIn(folder));
    }
    std::vector<AlbumTrack> tracks;
    for (const fs::path& path : tracksInRun) {
        tracks.push_back({path, std::nullopt, std::nullopt});
    }
    std::stable_sort(tracks.begin(), tracks.end(), NaturallyBefore);
    // Each track opened and read once, its tag with its layout; what they say is weighed in
    // the plan's order of causes, those that need no read first.
    std::vector<TrackRead> reads;
    std::vector<std::error_code> readErrors(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        reads.push_back(ReadTrack(tracks[i], true, readErrors[i]));
    }
    if (std::optional<AlbumPlan> verdict = FolderVerdict(tracks, folderFiles)) {
        return std::move(*verdict);
    }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (readErrors[i]) {
            error = readErrors[i];
            return ReadFailed(tracks[i].path);
        }
    }
    return PlanOfReads(std::move(reads));
}

}  // namespace dsf
