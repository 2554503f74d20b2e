/*
 * Converts one DFF file into one or more DSF files. PlanDffConversion reads the facts and the
 * file's stamp once and cuts the sound into tracks; WriteDffTrack then writes each track from that
 * plan to a temporary file and moves it into place. Inside it, WriteTemporary reopens the source,
 * compares its stamp with the plan, builds the tag with TagFor and lets TrackWriter put out
 * header, sound and tag in order. Cuts and track bounds count bytes per channel, while ranges in
 * the facts are offsets in the source file. ConvertDff runs the plan and all its tracks in turn.
 */
#include "dff_to_dsf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "file_copy.h"
#include "id3_tag_writer.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBlock = kBlockSize;
// Groups of blocks read and written at a time: at most 16 x 6 x 4096 bytes, whatever the
// length of the track (an edited master can be 10 GB).
constexpr std::uint64_t kGroupsAtATime = 16;
constexpr std::size_t kTagPiece = 1 << 16;
// Room for "NNN " and ".dsf" within the 255 bytes a file name may take.
constexpr std::size_t kMostNameTextBytes = 200;

// ---- Texts and names ----

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceAt(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must hold at least one byte, as IsUtf8 ensures. C0, C1 and F5 to FF start no valid
    // sequence and fall through to 0.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    // The mask drops the length bits of the lead: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. E2 82
    // AC starts with 2 and ends as U+20AC.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Catches what the lead byte alone lets through: E0 80 80 decodes to 0, below the least of its
    // length, and ED A0 80 to the surrogate U+D800.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceAt(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

bool IsForbiddenInName(unsigned char c) {
    // The range test covers NUL, which strchr would find at the end of its list. Bytes from 0x80
    // up pass, so multi-byte characters stay whole.
    return c < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

// At most most bytes of text, cut before a character rather than inside one.
std::string_view CutAtCharacter(std::string_view text, std::size_t most) {
    if (text.size() <= most) {
        return text;
    }
    std::size_t end = most;
    // text[end] is the first byte left out; while it continues a character, that character would
    // be split. Bytes 61 C3 A9 cut at 2 step back to 1 and keep only the 61.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::string_view TrimmedSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ---- The split ----

// The track starts' places in samples, in order.
std::vector<const DffMark*> TrackStarts(const DffFacts& facts) {
    // The pointers lead into facts.marks, so facts must stay in place and unchanged while they are
    // used.
    std::vector<const DffMark*> starts;
    for (const DffMark& mark : facts.marks) {
        if (mark.type == kDffMarkTrackStart) {
            starts.push_back(&mark);
        }
    }
    std::stable_sort(starts.begin(), starts.end(),
                     [](const DffMark* a, const DffMark* b) { return a->position < b->position; });
    return starts;
}

std::optional<DffProblem> StartProblem(const std::vector<const DffMark*>& starts,
                                       std::uint64_t bytesPerChannel) {
    const auto samples = static_cast<std::int64_t>(bytesPerChannel * 8);
    // Relies on sorted starts: equal places are then neighbours. With 100 bytes per channel, 800
    // samples, a start at 796 is not on a byte, one at 800 makes an empty track and one at 801
    // lies outside.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int64_t position = starts[i]->position;
        if (position < 0 || position > samples) {
            return DffProblem::kMarkOutsideAudio;
        }
        if (position % 8 != 0) {
            return DffProblem::kMarkNotOnByte;
        }
        if (position == samples || (i > 0 && position == starts[i - 1]->position)) {
            return DffProblem::kTrackEmpty;
        }
    }
    return std::nullopt;
}

// Moves each cut but the last back to the last whole block of the track before it; false,
// with the cuts left, when a track would hold none.
bool CutAtBlocks(std::vector<std::uint64_t>& cuts) {
    std::vector<std::uint64_t> moved = cuts;
    for (std::size_t i = 1; i + 1 < moved.size(); ++i) {
        // Measured from the moved cut before, so bytes taken from one track go to the next. With
        // 4096-byte blocks, cuts 0, 10000, 20000, 30000 become 0, 8192, 16384, 30000. Only the
        // last track can then end in a partly filled block.
        const std::uint64_t whole = (cuts[i] - moved[i - 1]) / kBlock * kBlock;
        if (whole == 0) {
            return false;
        }
        moved[i] = moved[i - 1] + whole;
    }
    cuts = std::move(moved);
    return true;
}

// ---- The DSF ----

constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    // DFF keeps the earliest sample in the highest bit of a byte; the DSF written here, with 1 bit
    // per sample, keeps it in the lowest. 0xB0, 10110000, becomes 0x0D, 00001101.
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            reversed |= ((value >> bit) & 1U) << (7 - bit);
        }
        table[value] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}();

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

std::uint64_t BlocksFor(std::uint64_t bytes) {
    return bytes / kBlock + (bytes % kBlock != 0);
}

// The standard 92-byte header: "DSD ", "fmt " and the data chunk's header.
std::string DsfHeader(const DffFacts& facts, std::uint64_t bytesPerChannel, std::uint64_t tagSize) {
    // The data is counted with its padding. 10000 bytes in each of 2 channels fill 3 blocks a
    // channel, 3 x 4096 x 2 = 24576 bytes, and a tag then starts at 92 + 24576 = 24668.
    const std::uint64_t dataSize = BlocksFor(bytesPerChannel) * kBlock * facts.ChannelCount();
    const std::uint64_t tagAt = kFixedHeaderSize + dataSize;
    std::string header;
    header += kDsdId;
    PutLittleEndian(header, kDsdChunkSize, 8);
    PutLittleEndian(header, tagAt + tagSize, 8);
    PutLittleEndian(header, tagSize == 0 ? 0 : tagAt, 8);
    header += kFmtId;
    PutLittleEndian(header, kFmtChunkSize, 8);
    PutLittleEndian(header, kFormatVersion, 4);
    PutLittleEndian(header, kFormatIdDsdRaw, 4);
    PutLittleEndian(header, facts.layout->channelType, 4);
    PutLittleEndian(header, facts.ChannelCount(), 4);
    PutLittleEndian(header, facts.sampleRate, 4);
    PutLittleEndian(header, 1, 4);  // bits per sample
    // The true length, without padding, tells a player where the silence in the last block begins:
    // 10000 bytes per channel are 80000 samples.
    PutLittleEndian(header, bytesPerChannel * 8, 8);
    PutLittleEndian(header, kBlockSize, 4);
    PutLittleEndian(header, 0, 4);  // reserved
    header += kDataId;
    PutLittleEndian(header, kDataHeaderSize + dataSize, 8);
    return header;
}

struct WriteFailure {
    FailureStage stage = FailureStage::kWritingOutput;
    FailureCause cause = FailureCause::kSystemError;
    std::error_code error;
};

WriteFailure ReadingFailure(FailureCause cause, std::error_code error = {}) {
    return {FailureStage::kReadingSource, cause, error};
}

std::error_code ShortRead(const std::error_code& error) {
    return error ? error : std::make_error_code(std::errc::io_error);
}

// Writes a track's DSF into out, from the source opened and checked against the plan.
class TrackWriter {
  public:
    // The writer keeps references, so plan, track and both files must outlive it.
    TrackWriter(const DffPlan& plan, const DffTrack& track, const RegularFile& source,
                RegularFile& out)
        : facts_(plan.facts), track_(track), source_(source), out_(out) {}

    // For one call per writer, as at_ is not set back. The header can go first because every size
    // is known before the sound is read.
    std::optional<WriteFailure> Write(const TrackTag& tag) {
        const std::uint64_t tagSize =
            tag.copyFromSource ? tag.copyFromSource->Size() : tag.made.size();
        const std::string header = DsfHeader(facts_, track_.BytesPerChannel(), tagSize);
        if (std::optional<WriteFailure> failure = Put(header)) {
            return failure;
        }
        const std::uint64_t groups = BlocksFor(track_.BytesPerChannel());
        for (std::uint64_t group = 0; group < groups; group += kGroupsAtATime) {
            if (std::optional<WriteFailure> failure =
                    WriteGroups(group, std::min(groups, group + kGroupsAtATime))) {
                return failure;
            }
        }
        return tag.copyFromSource ? CopyTag(*tag.copyFromSource) : Put(tag.made);
    }

  private:
    std::optional<WriteFailure> Put(std::string_view bytes) {
        if (const std::error_code error = out_.WriteAt(at_, bytes.data(), bytes.size())) {
            return WriteFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
        }
        at_ += bytes.size();
        return std::nullopt;
    }

    std::optional<WriteFailure> ReadSource(std::uint64_t offset, std::size_t size) {
        input_.resize(size);
        std::error_code error;
        const std::optional<std::size_t> got = source_.ReadAt(offset, input_.data(), size, error);
        if (!got || *got != size) {
            return ReadingFailure(FailureCause::kSystemError, ShortRead(error));
        }
        return std::nullopt;
    }

    // Groups [first, end) of the track: DFF frames (one byte per channel in turn) dealt out to
    // DSF's blocks, one per channel, each byte's bits reversed; what no frame fills is silence.
    std::optional<WriteFailure> WriteGroups(std::uint64_t first, std::uint64_t end) {
        const std::uint32_t channels = facts_.ChannelCount();
        // Track bounds count frames, one byte per channel each, so they are multiplied by the
        // channel count to reach a place in the source. first lies below the track's block count,
        // so from stays below the track's end and the difference cannot wrap.
        const std::uint64_t from = track_.begin + first * kBlock;
        const std::uint64_t to = std::min(track_.end, track_.begin + end * kBlock);
        const std::uint64_t frames = to - from;
        if (std::optional<WriteFailure> failure =
                ReadSource(facts_.soundData->begin + from * channels,
                           static_cast<std::size_t>(frames * channels))) {
            return failure;
        }
        // Silence everywhere first: the loop overwrites the frames there are, and the rest of the
        // last block keeps it.
        output_.assign(static_cast<std::size_t>((end - first) * channels * kBlock),
                       static_cast<char>(kSilenceByte));
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            const std::uint32_t sourceChannel = facts_.layout->sourceChannel[channel];
            for (std::uint64_t frame = 0; frame < frames; ++frame) {
                const std::uint64_t block = frame / kBlock;
                const auto byte =
                    static_cast<unsigned char>(input_[frame * channels + sourceChannel]);
                // With 2 channels, frame 5000 of channel 1 is in block 1 at byte 904, so it goes
                // to (1 x 2 + 1) x 4096 + 904 = 13192.
                output_[(block * channels + channel) * kBlock + frame % kBlock] =
                    static_cast<char>(kReversedBits[byte]);
            }
        }
        return Put(output_);
    }

    std::optional<WriteFailure> CopyTag(const ByteRange& tag) {
        for (std::uint64_t offset = tag.begin; offset < tag.end; offset += kTagPiece) {
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(kTagPiece, tag.end - offset));
            if (std::optional<WriteFailure> failure = ReadSource(offset, size)) {
                return failure;
            }
            if (std::optional<WriteFailure> failure = Put({input_.data(), input_.size()})) {
                return failure;
            }
        }
        return std::nullopt;
    }

    const DffFacts& facts_;
    const DffTrack& track_;
    const RegularFile& source_;
    RegularFile& out_;
    std::uint64_t at_ = 0;
    std::vector<char> input_;
    std::string output_;
};

// Writes the track at temporary, a new file, from the source checked against the plan.
std::optional<WriteFailure> WriteTemporary(const DffPlan& plan, const DffTrack& track,
                                           const fs::path& temporary) {
    RegularFile source;
    if (const std::error_code error = source.Open(plan.source, RegularFile::Access::kRead)) {
        return ReadingFailure(FailureCause::kSystemError, error);
    }
    // The offsets in the plan hold only for the file that was planned from; a changed stamp ends
    // the work before a new file is made.
    if (source.Stamp() != plan.stamp) {
        return ReadingFailure(FailureCause::kChangedWhileRepaired);
    }
    RegularFile out;
    if (const std::error_code error = out.Create(temporary)) {
        return WriteFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
    }
    const TrackTag tag = TagFor(plan.facts, track, plan.split.tracks.size());
    std::optional<WriteFailure> failure = TrackWriter(plan, track, source, out).Write(tag);
    if (!failure) {
        if (std::error_code error = out.Sync(); error || (error = out.Close())) {
            failure = WriteFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
        }
    }
    // Every byte came from the file as planned, or the copy is not kept.
    if (!failure && source.ChangedSinceOpen(plan.source) != ChangeSinceOpen::kNone) {
        failure = ReadingFailure(FailureCause::kChangedWhileRepaired);
    }
    return failure;
}

}  // namespace

std::string DffTextAsUtf8(std::string_view text) {
    // One invalid sequence makes the whole text count as Latin-1, where each byte is its own code
    // point: E9 becomes C3 A9. Text that is already UTF-8 comes back as it was, so converting
    // twice changes nothing.
    if (IsUtf8(text)) {
        return std::string(text);
    }
    std::string utf8;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

fs::path DsfNameForDff(const fs::path& source) {
    return PathFromText(SplitFileName(source).base + ".dsf");
}

fs::path TrackFileName(std::uint32_t number, std::uint32_t count, std::string_view text) {
    std::string name = std::to_string(number);
    // At least two digits, more when the count has more: track 7 of 12 is 07, of 120 it is 007.
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    name.insert(0, width - std::min(width, name.size()), '0');
    const std::string utf8 = DffTextAsUtf8(text);
    // Converted before the cut, since the limit is for the bytes that end up in the name; the
    // replacement below is byte for byte and adds none. The text Side A/B for track 3 gives 03
    // Side A_B.dsf.
    const std::string_view shown = CutAtCharacter(TrimmedSpaces(utf8), kMostNameTextBytes);
    if (!shown.empty()) {
        name += ' ';
        for (const char c : shown) {
            name += IsForbiddenInName(static_cast<unsigned char>(c)) ? '_' : c;
        }
    }
    return PathFromText(name + ".dsf");
}

DffSplit SplitIntoTracks(const DffFacts& facts, const fs::path& source, bool joinAtBlocks) {
    DffSplit split;
    const std::uint64_t bytes = facts.BytesPerChannel();
    const std::vector<const DffMark*> starts = TrackStarts(facts);
    // A single start cuts nothing, so its position is not tested. Number 0 marks a track that is
    // the whole file, and TagFor goes by it.
    if (starts.size() < 2) {
        split.tracks.push_back({0, bytes, 0, {}, DsfNameForDff(source)});
        return split;
    }
    if ((split.problem = StartProblem(starts, bytes))) {
        return split;
    }
    // The audio before the first start belongs to the first track.
    std::vector<std::uint64_t> cuts{0};
    // Starts at 1, because the first track begins at 0 wherever its marker lies. StartProblem has
    // found every position to be a multiple of 8 and not negative, so the division is exact.
    for (std::size_t i = 1; i < starts.size(); ++i) {
        cuts.push_back(static_cast<std::uint64_t>(starts[i]->position) / 8);
    }
    cuts.push_back(bytes);
    if (joinAtBlocks) {
        // When a track would hold no whole block, the cuts stay at the markers and shortTrack
        // reports it.
        split.joinedAtBlocks = CutAtBlocks(cuts);
        split.shortTrack = !split.joinedAtBlocks;
    }
    const auto count = static_cast<std::uint32_t>(starts.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string title = DffTextAsUtf8(starts[i]->text);
        split.tracks.push_back(
            {cuts[i], cuts[i + 1], i + 1, title, TrackFileName(i + 1, count, title)});
    }
    return split;
}

TrackTag TagFor(const DffFacts& facts, const DffTrack& track, std::size_t trackCount) {
    TrackTag tag;
    std::vector<Id3TextFrame> frames;
    const auto add = [&](const char* id, const std::optional<std::string>& text) {
        if (text && !text->empty()) {
            frames.push_back({id, DffTextAsUtf8(*text)});
        }
    };
    // An undivided file keeps its own tag, copied byte for byte by the writer. Tracks of a split
    // get a made one even if the source has a tag, with the file's title as album and 3/12 as the
    // third of 12.
    if (track.number == 0) {
        if (facts.id3) {
            tag.copyFromSource = facts.id3;
            return tag;
        }
        add("TIT2", facts.title);
        add("TPE1", facts.artist);
    } else {
        add("TIT2", track.title);
        add("TRCK", std::to_string(track.number) + "/" + std::to_string(trackCount));
        add("TALB", facts.title);
        add("TPE1", facts.artist);
    }
    tag.made = BuildId3TextTag(frames);
    return tag;
}

DffPlan PlanDffConversion(const fs::path& source, bool joinAtBlocks) {
    DffPlan plan;
    plan.source = source;
    RegularFile file;
    if ((plan.error = file.Open(source, RegularFile::Access::kRead))) {
        return plan;
    }
    // Taken before reading, so that a change made during or after it can be seen when a track is
    // written.
    plan.stamp = file.Stamp();
    DffRead read = ReadDff(file);
    plan.facts = std::move(read.facts);
    plan.problem = read.problem;
    plan.error = read.error;
    if (read.Accepted()) {
        plan.split = SplitIntoTracks(plan.facts, source, joinAtBlocks);
        plan.problem = plan.split.problem;
    }
    return plan;
}

ConversionOutcome WriteDffTrack(const DffPlan& plan, const DffTrack& track, const fs::path& folder,
                                const DffConversionRequest& request) {
    ConversionOutcome outcome;
    outcome.source = plan.source;
    outcome.output = folder / track.name;
    outcome.stage = FailureStage::kWritingOutput;
    if (const std::optional<FailureCause> refused =
            OutputRefusedInRun(request.runOutputs, outcome.output)) {
        outcome.cause = *refused;
        return outcome;
    }
    std::error_code folderError;
    if (!ReadyForCopy(folder, outcome.output, request.replaceExisting, folderError)) {
        outcome.status = ConversionStatus::kDeclined;
        return outcome;
    }
    // In the output folder, so the finished file moves within one folder and a partial one does
    // not appear under the final name.
    const fs::path temporary = TemporaryPathIn(folder);
    std::optional<WriteFailure> failure = WriteTemporary(plan, track, temporary);
    if (!failure) {
        if (std::error_code error = MoveReplacing(temporary, outcome.output);
            error || (error = SyncFolder(folder))) {
            failure = WriteFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
        }
    }
    if (failure) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        outcome.stage = failure->stage;
        outcome.cause = failure->cause;
        outcome.error = failure->error;
        // An error with the folder explains a failed write better than the write's own error. A
        // source that failed to read keeps its own cause.
        if (folderError && failure->stage == FailureStage::kWritingOutput) {
            outcome.cause = FailureCause::kOutputFolder;
            outcome.error = folderError;
        }
        return outcome;
    }
    outcome.status = ConversionStatus::kConverted;
    if (request.runOutputs != nullptr) {
        request.runOutputs->Add(outcome.output);
    }
    return outcome;
}

std::vector<ConversionOutcome> ConvertDff(const fs::path& source,
                                          const DffConversionRequest& request) {
    const DffPlan plan = PlanDffConversion(source, request.gapless);
    const fs::path folder = OutputFolderFor(source, request.outputFolder);
    // No track is started; the file gets one outcome. A read error comes before a problem as the
    // reason.
    if (!plan.Ready()) {
        ConversionOutcome refused;
        refused.source = source;
        refused.output = folder / DsfNameForDff(source);
        refused.stage = FailureStage::kReadingSource;
        refused.error = plan.error;
        if (plan.problem && !plan.error) {
            refused.cause = FailureCause::kDffProblem;
            refused.dffProblem = *plan.problem;
        }
        return {refused};
    }
    std::vector<ConversionOutcome> outcomes;
    // One plan serves all tracks, and a failed one does not stop those after it.
    for (const DffTrack& track : plan.split.tracks) {
        outcomes.push_back(WriteDffTrack(plan, track, folder, request));
    }
    return outcomes;
}

}  // namespace dsf
