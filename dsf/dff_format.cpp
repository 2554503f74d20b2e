/*
 * Turns an open DSDIFF file into a DffRead in two stages: a walk over the nested chunks gathers
 * facts, then a check judges them together. ReadDff builds a DffReader, whose walk records each
 * chunk through ChunkAt, measuring it against its parent before anything inside is used, and hands
 * it to a method chosen by identifier. The methods share read_, where the first problem or read
 * error stops the walk. Because chunks may come in different orders, CheckFacts runs only after
 * the walk has ended without trouble, and there DsfLayoutFor and MarkPosition derive what depends
 * on several chunks.
 */
#include "dff_format.h"

#include <algorithm>
#include <array>
#include <utility>

#include "dsf_format.h"
#include "file_read_buffer.h"

namespace dsf {
namespace {

// Callers pass at most 8 bytes, which is what the value can hold. The bytes 01 02 give 258.
std::uint64_t BigEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (const char c : bytes) {
        // A plain char may be signed: without the cast, 0x80 would widen to a negative number and
        // set all the higher bits.
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

// A text field as stored, up to its first NUL: writers differ on whether they end it with one.
std::string TextUpToNul(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

// The values also index the six slots of channelOf in DsfLayoutFor, so a seventh speaker would
// need a longer table there.
enum class Speaker { kLeft, kRight, kCenter, kLfe, kLeftSurround, kRightSurround };

// All four bytes must match, trailing spaces included. SLFT and MLFT give the same speaker, so a
// file naming both has the left channel twice.
std::optional<Speaker> SpeakerOf(std::string_view id) {
    if (id == "SLFT" || id == "MLFT") {
        return Speaker::kLeft;
    }
    if (id == "SRGT" || id == "MRGT") {
        return Speaker::kRight;
    }
    if (id == "C   ") {
        return Speaker::kCenter;
    }
    if (id == "LFE ") {
        return Speaker::kLfe;
    }
    if (id == "LS  ") {
        return Speaker::kLeftSurround;
    }
    if (id == "RS  ") {
        return Speaker::kRightSurround;
    }
    return std::nullopt;
}

struct DsfArrangement {
    std::uint32_t channelType;
    std::vector<Speaker> order;
};

// DSF's channel orders, by the number its "fmt " chunk gives each.
const std::array<DsfArrangement, 7>& DsfArrangements() {
    using enum Speaker;
    static const std::array<DsfArrangement, 7> arrangements = {{
        {1, {kCenter}},
        {2, {kLeft, kRight}},
        {3, {kLeft, kRight, kCenter}},
        {4, {kLeft, kRight, kLeftSurround, kRightSurround}},
        {5, {kLeft, kRight, kCenter, kLfe}},
        {6, {kLeft, kRight, kCenter, kLeftSurround, kRightSurround}},
        {7, {kLeft, kRight, kCenter, kLfe, kLeftSurround, kRightSurround}},
    }};
    return arrangements;
}

// Reads the chunks of one file into a DffRead, stopping at the first problem.
class DffReader {
  public:
    DffReader(const RegularFile& file, std::stop_token stop)
        : buffer_(file, std::move(stop)), fileSize_(file.Size()) {}

    // For one call per reader, since the result is moved out. Facts gathered before a problem go
    // out with it.
    DffRead Read() {
        ReadForm();
        if (!read_.problem && !read_.error) {
            CheckFacts();
        }
        return std::move(read_);
    }

  private:
    bool Stopped() const { return read_.problem.has_value() || read_.error; }

    void Refuse(DffProblem problem) {
        if (!Stopped()) {
            read_.problem = problem;
        }
    }

    // Exactly size bytes at offset, which the caller has checked lie inside the file; nothing
    // with the error set when the read falls short (the file shrank, or the stop came).
    std::optional<std::string_view> Bytes(std::uint64_t offset, std::size_t size) {
        const std::string_view bytes = buffer_.ReadRange(offset, size);
        if (bytes.size() == size) {
            return bytes;
        }
        // A short read for which the buffer has no error is reported as canceled. Either way
        // Stopped() is true after an empty return, so callers can just return.
        if (!read_.error) {
            read_.error = buffer_.Error() ? buffer_.Error()
                                          : std::make_error_code(std::errc::operation_canceled);
        }
        return std::nullopt;
    }

    // The chunk whose header starts at offset, inside [offset, end) of its parent: recorded and
    // returned, or nothing with the problem set when it does not fit.
    std::optional<std::size_t> ChunkAt(std::uint64_t offset, std::uint64_t end,
                                       std::optional<std::size_t> parent) {
        if (end - offset < kDffChunkHeaderSize) {
            Refuse(DffProblem::kChunkPastParent);
            return std::nullopt;
        }
        // The limit spans the whole file, nested chunks included. Empty chunks take 12 bytes each,
        // so 786432 bytes are enough to hold 65536 of them.
        if (read_.facts.chunks.size() == kMostDffChunks) {
            Refuse(DffProblem::kMetadataTooLarge);
            return std::nullopt;
        }
        const std::optional<std::string_view> header = Bytes(offset, kDffChunkHeaderSize);
        if (!header) {
            return std::nullopt;
        }
        const std::uint64_t size = BigEndian(header->substr(4, 8));
        const std::uint64_t dataBegin = offset + kDffChunkHeaderSize;
        // Compared with the room left, not added to dataBegin: a size near 2^64 would wrap the sum
        // and seem to fit.
        if (size > end - dataBegin) {
            Refuse(DffProblem::kChunkPastParent);
            return std::nullopt;
        }
        // Recording a chunk before its content is read puts parents ahead of children. It may also
        // move the vector's elements, so callers carry the index across further reads and not a
        // reference.
        read_.facts.chunks.push_back(
            {std::string(header->substr(0, 4)), offset, {dataBegin, dataBegin + size}, parent});
        return read_.facts.chunks.size() - 1;
    }

    // Where the chunk after this one starts: past its pad byte, which the last chunk of its
    // parent may lack.
    static std::uint64_t NextChunk(const ByteRange& data, std::uint64_t end) {
        // Data [12, 17) has 5 bytes, so the next header is at 18. If the parent ends at 17, the
        // result is 17 and the walk is over.
        return std::min(end, data.end + (data.Size() % 2));
    }

    // Calls read(index) for each chunk in [begin, end), the data of the chunk parent.
    template <typename ReadChunk>
    void ForEachChunk(std::uint64_t begin, std::uint64_t end, std::size_t parent,
                      ReadChunk&& read) {
        std::uint64_t offset = begin;
        // Each turn moves at least 12 bytes on, so the loop ends. A begin past end, as with a form
        // whose data is shorter than its 4-byte type, walks nothing.
        while (offset < end && !Stopped()) {
            const std::optional<std::size_t> index = ChunkAt(offset, end, parent);
            if (!index) {
                return;
            }
            // A copy, because read may walk children and so move the recorded chunks.
            const ByteRange data = read_.facts.chunks[*index].data;
            read(*index);
            offset = NextChunk(data, end);
        }
    }

    const DffChunk& Chunk(std::size_t index) const { return read_.facts.chunks[index]; }

    void ReadForm() {
        // Bytes expects a range inside the file, so a file under 16 bytes is refused here and does
        // not look like a failed read.
        if (fileSize_ < kDffChunkHeaderSize + 4) {
            Refuse(DffProblem::kNotDff);
            return;
        }
        const std::optional<std::string_view> start = Bytes(0, kDffChunkHeaderSize + 4);
        if (!start) {
            return;
        }
        if (start->substr(0, 4) != kDffFormId || start->substr(12, 4) != kDffFormType) {
            Refuse(DffProblem::kNotDff);
            return;
        }
        const std::optional<std::size_t> form = ChunkAt(0, fileSize_, std::nullopt);
        if (!form) {
            return;
        }
        const ByteRange data = Chunk(*form).data;
        ForEachChunk(data.begin + 4, data.end, *form,
                     [this](std::size_t index) { ReadFormChunk(index); });
        ReadTagAfterForm(NextChunk(data, fileSize_));
    }

    void ReadFormChunk(std::size_t index) {
        const DffChunk& chunk = Chunk(index);
        if (chunk.id == "PROP" && !propertiesRead_) {
            ReadProperties(index);
        } else if (chunk.id == "DSD " && !read_.facts.soundData) {
            read_.facts.soundData = chunk.data;
        } else if (chunk.id == "DST ") {
            // Not a refusal yet: a DSD chunk may still follow, and CheckFacts weighs the two
            // together.
            dstSound_ = true;
        } else if (chunk.id == "DIIN") {
            const ByteRange data = chunk.data;
            ForEachChunk(data.begin, data.end, index,
                         [this](std::size_t info) { ReadMasterInfo(info); });
        } else if (chunk.id == "ID3 ") {
            ReadTag(index);
        }
    }

    // An "ID3 " chunk counts when it holds an ID3v2 tag: the DSF's metadata chunk must.
    void ReadTag(std::size_t index) {
        const ByteRange data = Chunk(index).data;
        // A chunk too short for the magic, or without it, is passed over with no problem set, and
        // a later one can still count.
        if (read_.facts.id3 || data.Size() < kId3Magic.size()) {
            return;
        }
        const std::optional<std::string_view> magic = Bytes(data.begin, kId3Magic.size());
        if (magic && *magic == kId3Magic) {
            read_.facts.id3 = data;
        }
    }

    void ReadTagAfterForm(std::uint64_t offset) {
        if (Stopped() || read_.facts.id3 || fileSize_ - offset < kDffChunkHeaderSize) {
            return;
        }
        const std::optional<std::string_view> header = Bytes(offset, kDffChunkHeaderSize);
        if (!header || header->substr(0, 4) != "ID3 ") {
            return;
        }
        // Not a chunk of the form: bytes after it that do not make one are left alone.
        const std::uint64_t size = BigEndian(header->substr(4, 8));
        // Tested before ChunkAt, which would refuse the whole file for a size that does not fit.
        // With 100 bytes left, a size up to 88 goes on.
        if (size <= fileSize_ - offset - kDffChunkHeaderSize) {
            if (const std::optional<std::size_t> index = ChunkAt(offset, fileSize_, std::nullopt)) {
                ReadTag(*index);
            }
        }
    }

    void ReadProperties(std::size_t index) {
        const ByteRange data = Chunk(index).data;
        if (data.Size() < 4) {
            return;
        }
        const std::optional<std::string_view> type = Bytes(data.begin, 4);
        if (!type || *type != "SND ") {
            return;
        }
        // Set only for type SND, so a PROP of another type does not keep a later one from being
        // read.
        propertiesRead_ = true;
        ForEachChunk(data.begin + 4, data.end, index,
                     [this](std::size_t property) { ReadProperty(property); });
    }

    void ReadProperty(std::size_t index) {
        const DffChunk& chunk = Chunk(index);
        const ByteRange data = chunk.data;
        if (chunk.id == "FS  " && !rateRead_) {
            if (const std::optional<std::string_view> rate = Field(data, 4)) {
                read_.facts.sampleRate = static_cast<std::uint32_t>(BigEndian(*rate));
                // A flag of its own lets a stored rate of 0 count as read and go on to the rate
                // check.
                rateRead_ = true;
            }
        } else if (chunk.id == "CHNL" && read_.facts.channelIds.empty()) {
            ReadChannels(data);
        } else if (chunk.id == "CMPR" && !read_.facts.compression) {
            if (const std::optional<std::string_view> type = Field(data, 4)) {
                read_.facts.compression = *type == "DSD "   ? DffCompression::kDsd
                                          : *type == "DST " ? DffCompression::kDst
                                                            : DffCompression::kOther;
            }
        }
    }

    // The first size bytes of a property chunk's data, or nothing with the problem set when
    // the chunk is smaller.
    std::optional<std::string_view> Field(const ByteRange& data, std::size_t size) {
        if (data.Size() < size) {
            Refuse(DffProblem::kPropertyField);
            return std::nullopt;
        }
        return Bytes(data.begin, size);
    }

    void ReadChannels(const ByteRange& data) {
        const std::optional<std::string_view> count = Field(data, 2);
        if (!count) {
            return;
        }
        const std::uint64_t channels = BigEndian(*count);
        // Field has ensured 2 bytes and the count is at most 65535, so neither side can wrap. Two
        // channels need 2 + 2 x 4 = 10 bytes.
        if (channels == 0 || data.Size() - 2 < channels * 4) {
            Refuse(DffProblem::kPropertyField);
            return;
        }
        const std::optional<std::string_view> ids =
            Bytes(data.begin + 2, static_cast<std::size_t>(channels * 4));
        for (std::uint64_t i = 0; ids && i < channels; ++i) {
            read_.facts.channelIds.emplace_back(ids->substr(static_cast<std::size_t>(i * 4), 4));
        }
    }

    void ReadMasterInfo(std::size_t index) {
        const DffChunk& chunk = Chunk(index);
        if (chunk.id == "DIAR" && !read_.facts.artist) {
            read_.facts.artist = CountedText(chunk.data);
        } else if (chunk.id == "DITI" && !read_.facts.title) {
            read_.facts.title = CountedText(chunk.data);
        } else if (chunk.id == "MARK") {
            ReadMark(chunk.data);
        }
    }

    // A text of bytes [begin, begin + count) that must lie inside data.
    std::optional<std::string> Text(const ByteRange& data, std::uint64_t begin,
                                    std::uint64_t count) {
        // Callers pass a begin no greater than data.end. The fit comes before the limit, so a
        // count past the chunk is a bad field however large it is.
        if (count > data.end - begin) {
            Refuse(DffProblem::kMetadataField);
            return std::nullopt;
        }
        if (count > kMostDffTextBytes) {
            Refuse(DffProblem::kMetadataTooLarge);
            return std::nullopt;
        }
        // An empty text comes back as an empty string, not as nothing, which ReadMark takes for a
        // failure.
        const std::optional<std::string_view> text =
            count == 0 ? std::optional<std::string_view>("") : Bytes(begin, count);
        if (!text) {
            return std::nullopt;
        }
        return TextUpToNul(*text);
    }

    // DIAR and DITI: a 4-byte count, then that many bytes of text.
    std::optional<std::string> CountedText(const ByteRange& data) {
        if (data.Size() < 4) {
            Refuse(DffProblem::kMetadataField);
            return std::nullopt;
        }
        const std::optional<std::string_view> count = Bytes(data.begin, 4);
        if (!count) {
            return std::nullopt;
        }
        return Text(data, data.begin + 4, BigEndian(*count));
    }

    void ReadMark(const ByteRange& data) {
        // hours 2, minutes 1, seconds 1, samples 4, offset 4, type 2, channel 2, flags 2, count 4
        constexpr std::size_t kFields = 22;
        if (data.Size() < kFields) {
            Refuse(DffProblem::kMetadataField);
            return;
        }
        if (read_.facts.marks.size() == kMostDffMarks) {
            Refuse(DffProblem::kMetadataTooLarge);
            return;
        }
        const std::optional<std::string_view> fields = Bytes(data.begin, kFields);
        if (!fields) {
            return;
        }
        DffMark mark;
        mark.hours = static_cast<std::uint16_t>(BigEndian(fields->substr(0, 2)));
        mark.minutes = static_cast<std::uint8_t>(BigEndian(fields->substr(2, 1)));
        mark.seconds = static_cast<std::uint8_t>(BigEndian(fields->substr(3, 1)));
        mark.samples = static_cast<std::uint32_t>(BigEndian(fields->substr(4, 4)));
        // The detour through the unsigned 32-bit type keeps the sign: FF FF FF FF is 4294967295
        // there and becomes -1.
        mark.offset =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(BigEndian(fields->substr(8, 4))));
        mark.type = static_cast<std::uint16_t>(BigEndian(fields->substr(12, 2)));
        mark.channel = static_cast<std::uint16_t>(BigEndian(fields->substr(14, 2)));
        mark.trackFlags = static_cast<std::uint16_t>(BigEndian(fields->substr(16, 2)));
        const std::uint64_t count = BigEndian(fields->substr(18, 4));
        std::optional<std::string> text = Text(data, data.begin + kFields, count);
        if (!text) {
            return;
        }
        mark.text = std::move(*text);
        read_.facts.marks.push_back(std::move(mark));
    }

    // The facts the conversion needs, in the order a reader would want them told.
    void CheckFacts() {
        DffFacts& facts = read_.facts;
        if (!propertiesRead_) {
            return Refuse(DffProblem::kNoProperties);
        }
        if (!rateRead_ || facts.channelIds.empty() || !facts.compression) {
            return Refuse(DffProblem::kPropertyMissing);
        }
        // A DST chunk with no DSD chunk counts as compressed even when CMPR says DSD. When both
        // are there, the DST one is ignored.
        if (*facts.compression != DffCompression::kDsd || (dstSound_ && !facts.soundData)) {
            return Refuse(DffProblem::kCompressed);
        }
        if (!IsSupportedSampleRate(facts.sampleRate)) {
            return Refuse(DffProblem::kSampleRate);
        }
        facts.layout = DsfLayoutFor(facts.channelIds);
        if (!facts.layout) {
            return Refuse(DffProblem::kChannelLayout);
        }
        if (!facts.soundData) {
            return Refuse(DffProblem::kNoSoundData);
        }
        // The count is not 0 here, because empty channelIds were refused above. Two channels and
        // 10001 bytes would leave one byte over.
        if (facts.soundData->Size() % facts.ChannelCount() != 0) {
            return Refuse(DffProblem::kSoundDataSize);
        }
        // Done last because a MARK may come before the PROP that holds the rate.
        for (DffMark& mark : facts.marks) {
            mark.position = MarkPosition(mark, facts.sampleRate);
        }
    }

    FileReadBuffer buffer_;
    std::uint64_t fileSize_;
    DffRead read_;
    bool propertiesRead_ = false;
    bool rateRead_ = false;
    bool dstSound_ = false;
};

}  // namespace

// Minutes and seconds count as stored, even above 59. One minute, 2 seconds, samples 5 and offset
// -3 at 2822400 Hz give 62 x 2822400 + 2 = 174988802. A negative offset can take the result below
// 0, which the split tests for.
std::int64_t MarkPosition(const DffMark& mark, std::uint32_t rate) {
    // At most 65535 hours at 2^32 Hz: below 2^60, so nothing overflows.
    const std::int64_t seconds =
        (std::int64_t{mark.hours} * 60 + mark.minutes) * 60 + std::int64_t{mark.seconds};
    return seconds * rate + std::int64_t{mark.samples} + std::int64_t{mark.offset};
}

std::optional<DsfChannelLayout> DsfLayoutFor(const std::vector<std::string>& channelIds) {
    std::vector<std::optional<std::uint32_t>> channelOf(6);
    for (std::size_t i = 0; i < channelIds.size(); ++i) {
        const std::optional<Speaker> speaker = SpeakerOf(channelIds[i]);
        if (!speaker || channelOf[static_cast<std::size_t>(*speaker)]) {
            return std::nullopt;
        }
        channelOf[static_cast<std::size_t>(*speaker)] = static_cast<std::uint32_t>(i);
    }
    // No speaker is here twice, so with equal counts a fully filled order means equal sets. SRGT,
    // SLFT puts 1 in the left slot and 0 in the right, giving stereo the sources {1, 0}. Left,
    // right, centre and LFE fill only two places of type 4 and go on to type 5.
    for (const DsfArrangement& arrangement : DsfArrangements()) {
        if (arrangement.order.size() != channelIds.size()) {
            continue;
        }
        DsfChannelLayout layout{arrangement.channelType, {}};
        for (const Speaker speaker : arrangement.order) {
            if (const std::optional<std::uint32_t> channel =
                    channelOf[static_cast<std::size_t>(speaker)]) {
                layout.sourceChannel.push_back(*channel);
            }
        }
        if (layout.sourceChannel.size() == channelIds.size()) {
            return layout;
        }
    }
    return std::nullopt;
}

std::uint64_t DffFacts::BytesPerChannel() const {
    // Facts of a refused file may lack either part and give 0; for an accepted one the division is
    // exact.
    return soundData && !channelIds.empty() ? soundData->Size() / channelIds.size() : 0;
}

DffRead ReadDff(const RegularFile& file, std::stop_token stop) {
    return DffReader(file, std::move(stop)).Read();
}

}  // namespace dsf
