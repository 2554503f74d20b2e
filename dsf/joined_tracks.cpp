// Writing joined tracks about a MiB at a time, each from the pieces of its sources the plan
// names, and counting what differs from the track's source from the bytes read for it.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "album_join.h"
#include "file_copy.h"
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

// The 0x00 its writer counted as samples that the source's audio loses to silence, as its
// padding-only repair counts them: the join silences them too, whichever track they end up
// in (a track's last fragment, where they lie, moves to the head of the next one).
std::uint64_t ZeroRunBytesOf(const AlbumSource& source) {
    std::uint64_t bytes = 0;
    for (const ByteRange& run : source.zeroRuns) {
        bytes += run.Size();
    }
    return bytes;
}

}  // namespace

namespace {

// ---- Writing the copies ----

// What a joined track is written in at a time: about a MiB, whatever its channel count, so that
// reads and writes are few and large.
constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 20;
// Bytes written between two requests that the disk take in what is written: it then writes
// while the track is made, as fast as it can, instead of once the program is done.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

JoinFailure ReadingFailure(FailureCause cause, std::error_code error = {}) {
    return {FailureStage::kReadingSource, cause, error};
}

JoinFailure WritingFailure(std::error_code error) {
    return {FailureStage::kWritingOutput, FailureCause::kSystemError, error};
}

std::error_code ShortRead(const std::error_code& error) {
    return error ? error : std::make_error_code(std::errc::io_error);
}

// The bytes of a batch or a window, grown without being filled first: every byte is written
// before it is read, and zeroing a MiB for each batch would cost as much as comparing it.
class ByteBuffer {
  public:
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

    // Holds size bytes, the first keep of those held before among them.
    void resize(std::size_t size, std::size_t keep = 0) {
        if (size > capacity_) {
            std::unique_ptr<char[]> grown(new char[size]);
            if (keep > 0) {
                std::memcpy(grown.get(), bytes_.get(), keep);
            }
            bytes_ = std::move(grown);
            capacity_ = size;
        }
        size_ = size;
    }

    void assign(const char* begin, const char* end) {
        resize(static_cast<std::size_t>(end - begin));
        if (size_ > 0) {
            std::memcpy(bytes_.get(), begin, size_);
        }
    }

    void swap(ByteBuffer& other) noexcept {
        bytes_.swap(other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Groups of blocks of a source's sample data held in memory, from group first on.
struct HeldGroups {
    const char* bytes = nullptr;
    std::uint64_t first = 0;
    std::uint32_t channels = 0;

    // The byte at offset of the channel's audio.
    const char* At(std::uint32_t channel, std::uint64_t offset) const {
        const std::uint64_t group = offset / kBlock - first;
        return bytes + (group * channels + channel) * kBlock + offset % kBlock;
    }
};

// One source, opened once and checked against the plan, read through one window of its bytes
// as they stand in the file. A joined track copies its own source's blocks from the offsets it
// writes, or from one block before them, and is compared with the bytes at the offsets it
// writes: each window starts where the last ended, or keeps what it shares with the one
// before, so the join reads each byte of the file once, a MiB at a time.
class SourceFile {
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
        // A track the cache does not hold comes off the disk faster.
        file_.AdviseSequentialReads();
        return std::nullopt;
    }

    bool StillAsPlanned() const {
        return file_.ChangedSinceOpen(source_->path) == ChangeSinceOpen::kNone;
    }

    const RegularFile& File() const { return file_; }

    // Holds bytes [begin, end) of the file as they stand; false with error set when the file
    // holds fewer.
    bool Hold(std::uint64_t begin, std::uint64_t end, std::error_code& error) {
        const std::uint64_t heldEnd = begin_ + held_;
        if (begin >= begin_ && end <= heldEnd) {
            return true;
        }
        std::size_t kept = 0;
        if (begin >= begin_ && begin < heldEnd) {
            kept = static_cast<std::size_t>(heldEnd - begin);
            std::memmove(window_.data(), window_.data() + (begin - begin_), kept);
        }
        const auto size = static_cast<std::size_t>(end - begin);
        window_.resize(size, kept);
        begin_ = begin;
        held_ = kept;
        const std::optional<std::size_t> got =
            file_.ReadAt(begin + kept, window_.data() + kept, size - kept, error);
        if (!got || *got != size - kept) {
            error = ShortRead(error);
            return false;
        }
        held_ = size;
        return true;
    }

    // The held byte at offset of the file.
    const char* At(std::uint64_t offset) const { return window_.data() + (offset - begin_); }

    // Groups [first, end) of the sample data with its zero runs silenced, as a repair silences
    // them; nothing with error set when they cannot be read. Valid until the next call.
    std::optional<HeldGroups> Groups(std::uint64_t first, std::uint64_t end,
                                     std::error_code& error) {
        const std::uint64_t begin = kFixedHeaderSize + first * GroupSize();
        const std::uint64_t size = (end - first) * GroupSize();
        if (begin + size > source_->sampleDataEnd) {
            error = std::make_error_code(std::errc::io_error);
            return std::nullopt;
        }
        if (!Hold(begin, begin + size, error)) {
            return std::nullopt;
        }
        return HeldGroups{SilencedFrom(begin, size), first, source_->channelCount};
    }

  private:
    std::uint64_t GroupSize() const { return std::uint64_t{source_->channelCount} * kBlock; }

    // The held bytes [begin, begin + size), from a copy with the zero runs silenced when any
    // falls among them (only near the end of the audio): the window keeps the bytes as they
    // stand, which the joined track is compared with.
    const char* SilencedFrom(std::uint64_t begin, std::uint64_t size) {
        const char* held = At(begin);
        bool copied = false;
        for (const ByteRange& run : source_->zeroRuns) {
            const std::uint64_t from = std::max(run.begin, begin);
            const std::uint64_t to = std::min(run.end, begin + size);
            if (from >= to) {
                continue;
            }
            if (!copied) {
                silenced_.assign(held, held + size);
                copied = true;
            }
            SilenceZeroBytes(std::span<char>(silenced_.data() + (from - begin), to - from));
        }
        return copied ? silenced_.data() : held;
    }

    const AlbumSource* source_ = nullptr;
    RegularFile file_;
    ByteBuffer window_;
    std::uint64_t begin_ = 0;  // the file offset of the window's first byte
    std::size_t held_ = 0;     // the bytes of the window that hold the file's
    ByteBuffer silenced_;
};

// The sources a track reads, each opened once. A map, so that each open file stays where it
// was made.
using Sources = std::map<std::size_t, SourceFile>;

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

// Where byte at of a channel's audio lies in a batch of channels' blocks.
char* BatchByte(ByteBuffer& batch, std::uint32_t channels, std::uint32_t channel,
                std::uint64_t at) {
    return batch.data() + (at / kBlock * channels + channel) * kBlock + at % kBlock;
}

// Copies count bytes of a channel's audio from the source into the batch's blocks, starting
// at the batch's byte at of that channel; a piece may cross blocks of either.
void CopyChannel(const HeldGroups& source, std::uint32_t channel, std::uint64_t from,
                 std::uint64_t at, std::uint64_t count, ByteBuffer& batch) {
    while (count > 0) {
        const std::uint64_t take = std::min({count, kBlock - from % kBlock, kBlock - at % kBlock});
        std::memcpy(BatchByte(batch, source.channels, channel, at), source.At(channel, from), take);
        from += take;
        at += take;
        count -= take;
    }
}

// The channel's padding in the batch, from its byte at to the end of its block: silence.
void SilencePadding(std::uint32_t channels, std::uint32_t channel, std::uint64_t at,
                    ByteBuffer& batch) {
    std::memset(BatchByte(batch, channels, channel, at), kSilenceByte, kBlock - at % kBlock);
}

// Fills the batch, which holds the track's groups from firstGroup on, from the pieces that
// fall in it, and what no piece fills, past the track's audio, with silence.
std::error_code FillBatch(const TrackJoin& track, std::uint32_t channels, Sources& sources,
                          std::uint64_t firstGroup, ByteBuffer& batch) {
    const std::uint64_t batchBegin = firstGroup * kBlock;
    const std::uint64_t batchEnd = batchBegin + batch.size() / channels;
    const std::uint64_t audioEnd = std::min(track.audioBytes, batchEnd);
    std::uint64_t pieceStart = 0;
    for (const StreamPiece& piece : track.pieces) {
        const std::uint64_t begin = std::max(batchBegin, pieceStart);
        const std::uint64_t end = std::min(audioEnd, pieceStart + piece.Size());
        if (begin < end) {
            const std::uint64_t from = piece.begin + (begin - pieceStart);
            std::error_code error;
            const std::optional<HeldGroups> held =
                sources.at(piece.source)
                    .Groups(from / kBlock, BlocksFor(from + (end - begin)), error);
            if (!held) {
                return error;
            }
            for (std::uint32_t channel = 0; channel < channels; ++channel) {
                CopyChannel(*held, channel, from, begin - batchBegin, end - begin, batch);
            }
        }
        pieceStart += piece.Size();
    }
    // The pieces tile the track's audio, so with the padding of its last block every byte of
    // the batch is written.
    if (audioEnd < batchEnd && audioEnd % kBlock != 0) {
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            SilencePadding(channels, channel, audioEnd - batchBegin, batch);
        }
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

// Writes what a join makes on a thread of its own while the join makes the next batch: putting
// the bytes in the system's cache of the file is half a join's work, and on a fast disk the
// most of its time. One batch waits at most; the writer asks the system every kWritebackBytes
// to start writing out. The first write that fails stops the rest.
class BatchWriter {
  public:
    explicit BatchWriter(RegularFile& out) : out_(out) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // Without a thread of its own, each batch is written as it is handed over.
        }
    }
    ~BatchWriter() { Finish(); }
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Hands bytes over to be written at offset, once the batch before is taken; bytes comes back
    // as a buffer to fill again. The error of a write that failed before, if one did.
    std::error_code Submit(std::uint64_t offset, ByteBuffer& bytes) {
        if (!thread_.joinable()) {
            if (!error_) {
                error_ = WriteOut(offset, bytes);
            }
            return error_;
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_; });
        if (error_) {
            return error_;
        }
        pending_.swap(bytes);
        pendingOffset_ = offset;
        waiting_ = true;
        changed_.notify_all();
        return {};
    }

    // Waits until every batch handed over is written; the first write's error.
    std::error_code Finish() {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_ && !writing_; });
            finished_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        return error_;
    }

  private:
    void Run() {
        ByteBuffer bytes;
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return waiting_ || finished_; });
            if (!waiting_) {
                return;
            }
            bytes.swap(pending_);  // pending_ takes the buffer written last, free again
            const std::uint64_t offset = pendingOffset_;
            waiting_ = false;
            writing_ = true;
            changed_.notify_all();
            lock.unlock();
            const std::error_code error = error_ ? std::error_code() : WriteOut(offset, bytes);
            lock.lock();
            if (error && !error_) {
                error_ = error;
            }
            writing_ = false;
            changed_.notify_all();
        }
    }

    // Writes bytes at offset, and asks for the writeback every kWritebackBytes.
    std::error_code WriteOut(std::uint64_t offset, const ByteBuffer& bytes) {
        const std::error_code error = out_.WriteAt(offset, bytes.data(), bytes.size());
        unsynced_ += bytes.size();
        if (unsynced_ >= kWritebackBytes) {
            out_.StartWriteback();
            unsynced_ = 0;
        }
        return error;
    }

    RegularFile& out_;
    std::uint64_t unsynced_ = 0;  // written since the last writeback was asked for, by one thread
    std::mutex mutex_;
    std::condition_variable changed_;
    ByteBuffer pending_;
    std::uint64_t pendingOffset_ = 0;
    bool waiting_ = false;  // pending_ holds a batch not yet taken
    bool writing_ = false;
    bool finished_ = false;
    std::error_code error_;
    std::thread thread_;  // last: it starts once the rest is made
};

// The joined track's file as it is written, and how many of its bytes differ from its
// source's at the same offset: what a reader of the file, or a backup, sees changed. The
// source's bytes come from the window its blocks were just copied from, so counting reads
// nothing more.
class JoinedOutput {
  public:
    JoinedOutput(RegularFile& out, SourceFile& original) : original_(original), writer_(out) {}

    // Counts the bytes and hands them over to be written; bytes comes back as a buffer to
    // fill again. The error of a write that failed before, if one did.
    std::error_code Write(std::uint64_t offset, ByteBuffer& bytes) {
        Count(offset, bytes.data(), bytes.size());
        return writer_.Submit(offset, bytes);
    }

    // Waits until every byte is written; the first write's error.
    std::error_code Finish() { return writer_.Finish(); }

    // With what the source had past the new end; nothing when the source could not be read.
    std::optional<std::uint64_t> ChangedBytes(std::uint64_t newSize) const {
        if (unread_) {
            return std::nullopt;
        }
        const std::uint64_t size = original_.File().Size();
        return changed_ + (size > newSize ? size - newSize : 0);
    }

  private:
    void Count(std::uint64_t offset, const char* data, std::size_t size) {
        const std::uint64_t originalSize = original_.File().Size();
        const auto held = static_cast<std::size_t>(
            offset < originalSize ? std::min<std::uint64_t>(size, originalSize - offset) : 0);
        std::error_code error;
        if (held > 0 && !original_.Hold(offset, offset + held, error)) {
            unread_ = true;
            return;
        }
        changed_ += size - held;
        if (held > 0) {
            changed_ += BytesThatDiffer(original_.At(offset), data, held);
        }
    }

    SourceFile& original_;
    std::uint64_t changed_ = 0;
    bool unread_ = false;
    BatchWriter writer_;
};

// A source that could not be read, unless a write before it failed: the writes run behind the
// reads, and the failure is the first in the file's order.
JoinFailure ReadFailureAfterWrites(JoinedOutput& out, std::error_code error) {
    if (const std::error_code written = out.Finish()) {
        return WritingFailure(written);
    }
    return ReadingFailure(FailureCause::kSystemError, error);
}

// Whole groups per batch: about kBatchBytes, at least one.
std::uint64_t GroupsPerBatch(std::uint32_t channels) {
    return std::max<std::uint64_t>(1, kBatchBytes / (std::uint64_t{channels} * kBlock));
}

std::optional<JoinFailure> WriteSampleData(const TrackJoin& track, std::uint32_t channels,
                                           Sources& sources, JoinedOutput& out) {
    const std::uint64_t groups = BlocksFor(track.audioBytes);
    const std::uint64_t atATime = GroupsPerBatch(channels);
    ByteBuffer batch;
    for (std::uint64_t first = 0; first < groups; first += atATime) {
        const std::uint64_t count = std::min(atATime, groups - first);
        batch.resize(count * channels * kBlock);
        if (const std::error_code error = FillBatch(track, channels, sources, first, batch)) {
            return ReadFailureAfterWrites(out, error);
        }
        const std::uint64_t offset = kFixedHeaderSize + first * channels * kBlock;
        if (const std::error_code error = out.Write(offset, batch)) {
            return WritingFailure(error);
        }
    }
    return std::nullopt;
}

std::optional<JoinFailure> WriteTag(const AlbumSource& source, SourceFile& from, std::uint64_t at,
                                    JoinedOutput& out) {
    if (!source.tag) {
        return std::nullopt;
    }
    ByteBuffer piece;
    for (std::uint64_t offset = source.tag->begin; offset < source.tag->end;) {
        const auto size = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBatchBytes, source.tag->end - offset));
        std::error_code error;
        if (!from.Hold(offset, offset + size, error)) {
            return ReadFailureAfterWrites(out, error);
        }
        // A copy: the count compares it with the bytes at the offsets it is written to.
        piece.assign(from.At(offset), from.At(offset) + size);
        if ((error = out.Write(at + (offset - source.tag->begin), piece))) {
            return WritingFailure(error);
        }
        offset += size;
    }
    return std::nullopt;
}

std::optional<JoinFailure> WriteJoined(const AlbumPlan& plan, const TrackJoin& track,
                                       Sources& sources, JoinedOutput& out) {
    const std::array<char, kFixedHeaderSize> fields = HeaderOf(plan, track);
    ByteBuffer header;
    header.assign(fields.data(), fields.data() + fields.size());
    if (const std::error_code error = out.Write(0, header)) {
        return WritingFailure(error);
    }
    const AlbumSource& own = plan.sources[track.source];
    if (std::optional<JoinFailure> failure =
            WriteSampleData(track, own.channelCount, sources, out)) {
        return failure;
    }
    return WriteTag(own, sources.at(track.source),
                    track.header.totalFileSize - (own.tag ? own.tag->Size() : 0), out);
}

}  // namespace

std::optional<JoinFailure> WriteJoinedTrack(const AlbumPlan& plan, const TrackJoin& track,
                                            RegularFile& out, ConversionOutcome& outcome,
                                            const std::function<void()>& afterReading) {
    Sources sources;
    if (std::optional<JoinFailure> failure = OpenSources(plan, track, sources)) {
        return failure;
    }
    JoinedOutput output(out, sources.at(track.source));
    if (std::optional<JoinFailure> failure = WriteJoined(plan, track, sources, output)) {
        return failure;
    }
    if (const std::error_code error = output.Finish()) {
        return WritingFailure(error);
    }
    out.StartWriteback();
    const std::optional<std::uint64_t> changed = output.ChangedBytes(track.header.totalFileSize);
    if (!changed) {
        return ReadingFailure(FailureCause::kSystemError,
                              std::make_error_code(std::errc::io_error));
    }
    if (afterReading) {
        afterReading();
    }
    for (const auto& [index, source] : sources) {
        if (!source.StillAsPlanned()) {
            return ReadingFailure(FailureCause::kChangedWhileRepaired);
        }
    }
    outcome.changedBytes = *changed;
    outcome.changedInsideSamples = ZeroRunBytesOf(plan.sources[track.source]);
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
                                         const fs::path& path, const CopyRequest& request,
                                         ConversionOutcome& outcome) {
    RegularFile out;
    if (const std::error_code error = out.Create(path)) {
        return WritingFailure(error);
    }
    std::optional<JoinFailure> failure =
        WriteJoinedTrack(plan, track, out, outcome, request.afterReading);
    if (const std::error_code error = out.Close(); error && !failure) {
        failure = WritingFailure(error);
    }
    return failure;
}

void Fail(ConversionOutcome& outcome, const JoinFailure& failure) {
    outcome.status = ConversionStatus::kFailed;
    outcome.changedBytes = 0;
    outcome.changedInsideSamples = 0;
    outcome.stage = failure.stage;
    outcome.cause = failure.cause;
    outcome.error = failure.error;
}

// The output folder made if need be and the replace question asked, as for any copy; false
// when the copy is not to be written, with the outcome saying why.
bool ReadyToWrite(const fs::path& folder, const CopyRequest& request, ConversionOutcome& outcome,
                  std::error_code& folderError) {
    if (const std::optional<FailureCause> refused =
            OutputRefusedInRun(request.runOutputs, outcome.output)) {
        Fail(outcome, {FailureStage::kWritingOutput, *refused, {}});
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
    std::optional<JoinFailure> failure = AssembleTrack(plan, track, temporary, request, outcome);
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

}  // namespace dsf
