// Planning an album's join from bounded reads of its tracks, and writing the joined copies a
// few groups of blocks at a time.
#include "album_join.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <span>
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
// Offset of the sample count in the fixed header: the "fmt " chunk's identifier is at 28.
constexpr std::uint64_t kSampleCountOffset =
    kFmtChunkOffset + kTokenSize + static_cast<std::uint64_t>(kFmtIdToSampleCount);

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

TrackRead ReadTrack(const fs::path& path, std::error_code& error) {
    TrackRead read;
    read.source.path = path;
    RegularFile file;
    if ((error = file.Open(path, RegularFile::Access::kRead))) {
        return read;
    }
    read.source.stamp = file.Stamp();
    FileStream in(file);
    const FixedLayoutScan fixed = ScanFixedLayout(in, file.Size());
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

}  // namespace

AlbumPlan PlanAlbumJoin(const std::vector<AlbumTrack>& tracksInRun,
                        const std::vector<fs::path>& dsfFilesInFolder, std::error_code& error) {
    error.clear();
    if (std::optional<AlbumPlan> verdict = FolderVerdict(tracksInRun, dsfFilesInFolder)) {
        return std::move(*verdict);
    }
    std::vector<TrackRead> reads;
    for (const AlbumTrack& track : tracksInRun) {
        reads.push_back(ReadTrack(track.path, error));
        if (error) {
            AlbumPlan plan;
            plan.causedBy = track.path;
            return plan;
        }
    }
    if (std::optional<AlbumPlan> verdict = TrackVerdict(reads)) {
        return std::move(*verdict);
    }
    std::vector<AlbumSource> sources;
    for (TrackRead& read : reads) {
        sources.push_back(std::move(read.source));
    }
    return JoinTracks(std::move(sources));
}

namespace {

// ---- Writing the copies ----

// Groups of blocks read and written at a time: a few hundred KiB, whatever the track's length.
constexpr std::uint64_t kGroupsAtATime = 16;
constexpr std::size_t kTagPiece = 1 << 16;

JoinFailure ReadingFailure(FailureCause cause, std::error_code error = {}) {
    return {FailureStage::kReadingSource, cause, error};
}

JoinFailure WritingFailure(std::error_code error) {
    return {FailureStage::kWritingOutput, FailureCause::kSystemError, error};
}

std::error_code ShortRead(const std::error_code& error) {
    return error ? error : std::make_error_code(std::errc::io_error);
}

// One source, opened and checked against the plan, whose sample data is held a few groups of
// blocks at a time with its zero runs silenced, as a repair silences them.
class SourceBlocks {
  public:
    // Empty when the source is open and still as planned.
    std::optional<JoinFailure> Open(const AlbumSource& source) {
        source_ = &source;
        if (const std::error_code error = file_.Open(source.path, RegularFile::Access::kRead)) {
            return ReadingFailure(FailureCause::kSystemError, error);
        }
        if (file_.Stamp() != source.stamp) {
            return ReadingFailure(FailureCause::kChangedWhileRepaired);
        }
        return std::nullopt;
    }

    bool StillAsPlanned() const {
        return file_.ChangedSinceOpen(source_->path) == ChangeSinceOpen::kNone;
    }

    const RegularFile& File() const { return file_; }

    // Holds groups [first, end) of the sample data; false with error set when they cannot be
    // read.
    bool Hold(std::uint64_t first, std::uint64_t end, std::error_code& error) {
        if (first >= first_ && end <= first_ + Groups()) {
            return true;
        }
        const std::uint64_t begin = kFixedHeaderSize + first * GroupSize();
        const std::uint64_t size = (end - first) * GroupSize();
        if (begin + size > source_->sampleDataEnd) {
            error = std::make_error_code(std::errc::io_error);
            return false;
        }
        bytes_.resize(size);
        const std::optional<std::size_t> got = file_.ReadAt(begin, bytes_.data(), size, error);
        if (!got || *got != size) {
            error = ShortRead(error);
            return false;
        }
        first_ = first;
        SilenceZeroRuns({begin, begin + size});
        return true;
    }

    // The held byte at offset of the channel's audio.
    const char* At(std::uint32_t channel, std::uint64_t offset) const {
        const std::uint64_t group = offset / kBlock - first_;
        return bytes_.data() + (group * source_->channelCount + channel) * kBlock + offset % kBlock;
    }

  private:
    std::uint64_t GroupSize() const { return std::uint64_t{source_->channelCount} * kBlock; }
    std::uint64_t Groups() const { return bytes_.size() / GroupSize(); }

    void SilenceZeroRuns(const ByteRange& held) {
        for (const ByteRange& run : source_->zeroRuns) {
            const std::uint64_t from = std::max(run.begin, held.begin);
            const std::uint64_t to = std::min(run.end, held.end);
            if (from < to) {
                SilenceZeroBytes(std::span<char>(bytes_).subspan(from - held.begin, to - from));
            }
        }
    }

    const AlbumSource* source_ = nullptr;
    RegularFile file_;
    std::vector<char> bytes_;
    std::uint64_t first_ = 0;
};

// The sources a track reads, each opened once. A map, so that each open file stays where it
// was made.
using Sources = std::map<std::size_t, SourceBlocks>;

std::optional<JoinFailure> OpenSources(const AlbumPlan& plan, const TrackJoin& track,
                                       Sources& sources) {
    std::vector<std::size_t> needed{track.source};
    for (const StreamPiece& piece : track.pieces) {
        needed.push_back(piece.source);
    }
    for (const std::size_t index : needed) {
        if (auto [at, made] = sources.try_emplace(index); made) {
            if (std::optional<JoinFailure> failure = at->second.Open(plan.sources[index])) {
                return failure;
            }
        }
    }
    return std::nullopt;
}

void PutLittleEndian(std::array<char, kFixedHeaderSize>& header, std::uint64_t offset,
                     std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) {
        header[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

// The source's header, but for the four fields the join sets.
std::array<char, kFixedHeaderSize> HeaderOf(const AlbumPlan& plan, const TrackJoin& track) {
    std::array<char, kFixedHeaderSize> header = plan.sources[track.source].header;
    PutLittleEndian(header, kTotalFileSizeOffset, track.header.totalFileSize);
    PutLittleEndian(header, kMetadataPointerOffset, track.header.metadataPointer);
    PutLittleEndian(header, kSampleCountOffset, track.sampleCount);
    PutLittleEndian(header, kDataChunkSizeOffset, track.header.dataChunkSize);
    return header;
}

// Copies count bytes of a channel's audio from the source into the batch's blocks, starting
// at the batch's byte at of that channel; a piece may cross blocks of either.
void CopyChannel(const SourceBlocks& source, std::uint32_t channel, std::uint32_t channels,
                 std::uint64_t from, std::uint64_t at, std::uint64_t count,
                 std::vector<char>& batch) {
    while (count > 0) {
        const std::uint64_t take = std::min({count, kBlock - from % kBlock, kBlock - at % kBlock});
        char* target = batch.data() + (at / kBlock * channels + channel) * kBlock + at % kBlock;
        std::memcpy(target, source.At(channel, from), take);
        from += take;
        at += take;
        count -= take;
    }
}

// Fills the batch, which holds the track's groups from firstGroup on, from the pieces that
// fall in it; what no piece fills stays silence.
std::error_code FillBatch(const TrackJoin& track, std::uint32_t channels, Sources& sources,
                          std::uint64_t firstGroup, std::vector<char>& batch) {
    const std::uint64_t batchBegin = firstGroup * kBlock;
    const std::uint64_t batchEnd = std::min(track.audioBytes, batchBegin + batch.size() / channels);
    std::uint64_t pieceStart = 0;
    for (const StreamPiece& piece : track.pieces) {
        const std::uint64_t begin = std::max(batchBegin, pieceStart);
        const std::uint64_t end = std::min(batchEnd, pieceStart + piece.Size());
        if (begin < end) {
            const std::uint64_t from = piece.begin + (begin - pieceStart);
            SourceBlocks& source = sources.at(piece.source);
            std::error_code error;
            if (!source.Hold(from / kBlock, BlocksFor(from + (end - begin)), error)) {
                return error;
            }
            for (std::uint32_t channel = 0; channel < channels; ++channel) {
                CopyChannel(source, channel, channels, from, begin - batchBegin, end - begin,
                            batch);
            }
        }
        pieceStart += piece.Size();
    }
    return {};
}

// How many of the size bytes at a and b differ. A join compares every byte it writes: blocks
// of a fixed size let the compiler compare many bytes at once.
std::uint64_t BytesThatDiffer(const char* a, const char* b, std::size_t size) {
    constexpr std::size_t kAtOnce = 64;
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + kAtOnce <= size; i += kAtOnce) {
        unsigned char differ = 0;  // at most kAtOnce
        for (std::size_t k = 0; k < kAtOnce; ++k) {
            differ = static_cast<unsigned char>(differ + (a[i + k] != b[i + k] ? 1 : 0));
        }
        count += differ;
    }
    for (; i < size; ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// The joined track's file as it is written, and how many of its bytes differ from its
// source's at the same offset: what a reader of the file, or a backup, sees changed.
class JoinedOutput {
  public:
    JoinedOutput(RegularFile& out, const RegularFile& original) : out_(out), original_(original) {}

    std::error_code Write(std::uint64_t offset, const char* data, std::size_t size) {
        Count(offset, data, size);
        return out_.WriteAt(offset, data, size);
    }

    // With what the source had past the new end; nothing when the source could not be read.
    std::optional<std::uint64_t> ChangedBytes(std::uint64_t newSize) const {
        if (unread_) {
            return std::nullopt;
        }
        return changed_ + (original_.Size() > newSize ? original_.Size() - newSize : 0);
    }

  private:
    void Count(std::uint64_t offset, const char* data, std::size_t size) {
        const std::uint64_t held = offset < original_.Size()
                                       ? std::min<std::uint64_t>(size, original_.Size() - offset)
                                       : 0;
        old_.resize(static_cast<std::size_t>(held));
        std::error_code error;
        const std::optional<std::size_t> got =
            original_.ReadAt(offset, old_.data(), old_.size(), error);
        if (!got || *got != old_.size()) {
            unread_ = true;
            return;
        }
        changed_ += size - old_.size() + BytesThatDiffer(old_.data(), data, old_.size());
    }

    RegularFile& out_;
    const RegularFile& original_;
    std::vector<char> old_;
    std::uint64_t changed_ = 0;
    bool unread_ = false;
};

std::optional<JoinFailure> WriteSampleData(const TrackJoin& track, std::uint32_t channels,
                                           Sources& sources, JoinedOutput& out) {
    const std::uint64_t groups = BlocksFor(track.audioBytes);
    std::vector<char> batch;
    for (std::uint64_t first = 0; first < groups; first += kGroupsAtATime) {
        const std::uint64_t count = std::min(kGroupsAtATime, groups - first);
        batch.assign(count * channels * kBlock, static_cast<char>(kSilenceByte));
        if (const std::error_code error = FillBatch(track, channels, sources, first, batch)) {
            return ReadingFailure(FailureCause::kSystemError, error);
        }
        const std::uint64_t offset = kFixedHeaderSize + first * channels * kBlock;
        if (const std::error_code error = out.Write(offset, batch.data(), batch.size())) {
            return WritingFailure(error);
        }
    }
    return std::nullopt;
}

std::optional<JoinFailure> WriteTag(const AlbumSource& source, const RegularFile& from,
                                    std::uint64_t at, JoinedOutput& out) {
    if (!source.tag) {
        return std::nullopt;
    }
    std::vector<char> piece(kTagPiece);
    for (std::uint64_t offset = source.tag->begin; offset < source.tag->end;) {
        const auto size = static_cast<std::size_t>(
            std::min<std::uint64_t>(piece.size(), source.tag->end - offset));
        std::error_code error;
        const std::optional<std::size_t> got = from.ReadAt(offset, piece.data(), size, error);
        if (!got || *got != size) {
            return ReadingFailure(FailureCause::kSystemError, ShortRead(error));
        }
        if ((error = out.Write(at + (offset - source.tag->begin), piece.data(), size))) {
            return WritingFailure(error);
        }
        offset += size;
    }
    return std::nullopt;
}

std::optional<JoinFailure> WriteJoined(const AlbumPlan& plan, const TrackJoin& track,
                                       Sources& sources, JoinedOutput& out) {
    const std::array<char, kFixedHeaderSize> header = HeaderOf(plan, track);
    if (const std::error_code error = out.Write(0, header.data(), header.size())) {
        return WritingFailure(error);
    }
    const AlbumSource& own = plan.sources[track.source];
    if (std::optional<JoinFailure> failure =
            WriteSampleData(track, own.channelCount, sources, out)) {
        return failure;
    }
    return WriteTag(own, sources.at(track.source).File(),
                    track.header.totalFileSize - (own.tag ? own.tag->Size() : 0), out);
}

}  // namespace

std::optional<JoinFailure> WriteJoinedTrack(const AlbumPlan& plan, const TrackJoin& track,
                                            RegularFile& out, std::uint64_t& changedBytes) {
    Sources sources;
    if (std::optional<JoinFailure> failure = OpenSources(plan, track, sources)) {
        return failure;
    }
    JoinedOutput output(out, sources.at(track.source).File());
    if (std::optional<JoinFailure> failure = WriteJoined(plan, track, sources, output)) {
        return failure;
    }
    if (const std::optional<std::uint64_t> changed =
            output.ChangedBytes(track.header.totalFileSize)) {
        changedBytes = *changed;
    } else {
        return ReadingFailure(FailureCause::kSystemError,
                              std::make_error_code(std::errc::io_error));
    }
    for (const auto& [index, source] : sources) {
        if (!source.StillAsPlanned()) {
            return ReadingFailure(FailureCause::kChangedWhileRepaired);
        }
    }
    return std::nullopt;
}

bool MovesNothing(const AlbumPlan& plan, const TrackJoin& track) {
    const AlbumSource& own = plan.sources[track.source];
    const std::vector<StreamPiece> whole{{track.source, 0, own.audioBytes}};
    return track.pieces == whole && HeaderOf(plan, track) == own.header;
}

namespace {

// Writes the joined track into a new file at path.
std::optional<JoinFailure> AssembleTrack(const AlbumPlan& plan, const TrackJoin& track,
                                         const fs::path& path, std::uint64_t& changedBytes) {
    RegularFile out;
    if (const std::error_code error = out.Create(path)) {
        return WritingFailure(error);
    }
    std::optional<JoinFailure> failure = WriteJoinedTrack(plan, track, out, changedBytes);
    if (const std::error_code error = out.Close(); error && !failure) {
        failure = WritingFailure(error);
    }
    return failure;
}

void Fail(ConversionOutcome& outcome, const JoinFailure& failure) {
    outcome.status = ConversionStatus::kFailed;
    outcome.changedBytes = 0;
    outcome.stage = failure.stage;
    outcome.cause = failure.cause;
    outcome.error = failure.error;
}

// The output folder made if need be and the replace question asked, as for any copy; false
// when the copy is not to be written, with the outcome saying why.
bool ReadyToWrite(const fs::path& folder, const CopyRequest& request, ConversionOutcome& outcome,
                  std::error_code& folderError) {
    if (request.runOutputs != nullptr && request.runOutputs->Contains(outcome.output)) {
        Fail(outcome, {FailureStage::kWritingOutput, FailureCause::kSameOutputInRun, {}});
        return false;
    }
    if (!ReadyForCopy(folder, outcome.output, request.replaceExisting, folderError)) {
        outcome.status = ConversionStatus::kDeclined;
        return false;
    }
    return true;
}

JoinedTrack WriteJoinedCopy(const AlbumPlan& plan, const TrackJoin& track,
                            const CopyRequest& request) {
    JoinedTrack joined;
    ConversionOutcome& outcome = joined.outcome;
    outcome.source = plan.sources[track.source].path;
    const fs::path folder = OutputFolderFor(outcome.source, request.outputFolder);
    outcome.output = OutputPathFor(outcome.source, folder);
    std::error_code folderError;
    if (!ReadyToWrite(folder, request, outcome, folderError)) {
        return joined;
    }
    const fs::path temporary = TemporaryPathIn(folder);
    std::optional<JoinFailure> failure =
        AssembleTrack(plan, track, temporary, outcome.changedBytes);
    if (!failure) {
        if (const std::error_code error = MoveReplacing(temporary, outcome.output)) {
            failure = WritingFailure(error);
        }
    }
    if (failure) {
        std::error_code error;
        fs::remove(temporary, error);
        if (folderError && failure->stage == FailureStage::kWritingOutput) {
            failure =
                JoinFailure{FailureStage::kWritingOutput, FailureCause::kOutputFolder, folderError};
        }
        Fail(outcome, *failure);
        return joined;
    }
    outcome.status = ConversionStatus::kConverted;
    joined.sampleCount = track.sampleCount;
    if (request.runOutputs != nullptr) {
        request.runOutputs->Add(outcome.output);
    }
    return joined;
}

}  // namespace

std::vector<JoinedTrack> WriteJoinedCopies(const AlbumPlan& plan, const CopyRequest& request) {
    std::vector<JoinedTrack> joined;
    for (const TrackJoin& track : plan.tracks) {
        joined.push_back(WriteJoinedCopy(plan, track, request));
    }
    return joined;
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

AlbumTrack AlbumTrackOf(const fs::path& path) {
    AlbumTrack track{path, std::nullopt, std::nullopt};
    RegularFile file;
    if (file.Open(path, RegularFile::Access::kRead)) {
        return track;
    }
    FileStream in(file);
    const ScanResult scan = ScanDsfStructure(in, file.Size());
    if (!scan.dataChunk) {
        return track;
    }
    const std::uint64_t begin = scan.dataChunk->sampleDataEnd;
    if (begin >= file.Size()) {
        return track;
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
    return track;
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
        tracks.push_back(AlbumTrackOf(path));
    }
    return PlanAlbumJoin(tracks, folderFiles, error);
}

}  // namespace dsf
