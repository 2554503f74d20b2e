#include "tail_waveform.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "dsf_format.h"
#include "file_read_buffer.h"
#include "regular_file.h"
#include "zero_rewrite.h"

namespace dsf {
namespace {

using enum Speaker;

// A writer that puts more whole blocks of padding after the sample count than this shows the
// first of them: each holds one byte value throughout, as the diagnosis checked, so the rest
// would draw the same line, and a file whose data chunk is all padding cannot make the view
// read it whole.
constexpr std::uint64_t kMostBlocksPastCount = 16;

constexpr std::uint32_t kLowestRate = 2822400;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

// The facts of the file the view is made from, in bytes of one channel from its first byte.
struct ChannelSpan {
    std::uint32_t channels = 0;
    std::uint64_t groups = 0;
    std::uint64_t countBytes = 0;  // the bytes the sample count reaches into
    std::uint64_t firstLevel = 0;  // the byte the first level is given for
    std::uint64_t readBegin = 0;   // the first byte its filter weighs
    std::uint64_t end = 0;         // the end of the view

    std::uint64_t FirstGroup() const { return readBegin / kBlockSize; }
    std::uint64_t EndGroup() const { return RoundUp(end, kBlockSize) / kBlockSize; }
    std::uint64_t GroupBytes() const { return std::uint64_t{channels} * kBlockSize; }
};

ChannelSpan SpanOf(const FixedLayoutScan& fixed, std::chrono::milliseconds before) {
    const FmtFields& fmt = *fixed.scan.fmt;
    const std::uint32_t rate = *fixed.scan.sampleRate;
    const auto filter = static_cast<std::int64_t>(FilterBytesFor(rate));
    ChannelSpan span;
    span.channels = fmt.channelCount;
    span.groups = fixed.scan.dataChunk->SampleDataSize() / span.GroupBytes();
    span.countBytes = AudioBytesPerChannel(fmt);
    span.end = std::min(span.groups * kBlockSize,
                        RoundUp(span.countBytes, kBlockSize) + kMostBlocksPastCount * kBlockSize);
    // Level b stands for 8b - 8 * filter + 12 samples from the channel's start.
    const std::int64_t shown = std::min(before, kLongestTailView).count() * rate / 1000;
    const std::int64_t from = static_cast<std::int64_t>(fmt.sampleCount) - shown + 8 * filter - 12;
    const std::int64_t firstLevel = std::max<std::int64_t>(2 * filter - 2, (from + 7) / 8);
    span.firstLevel = static_cast<std::uint64_t>(firstLevel);
    span.readBegin = span.firstLevel - static_cast<std::uint64_t>(2 * filter - 2);
    return span;
}

// The groups of blocks in view, as they are and as the plan rewrites them.
struct GroupStretch {
    std::uint64_t offset = 0;
    std::vector<char> before;
    std::vector<char> after;
};

bool ReadStretch(const RegularFile& file, const ChannelSpan& span, const RewritePlan& plan,
                 GroupStretch& stretch, std::error_code& error) {
    stretch.offset = kFixedHeaderSize + span.FirstGroup() * span.GroupBytes();
    stretch.before.resize((span.EndGroup() - span.FirstGroup()) * span.GroupBytes());
    const std::optional<std::size_t> got =
        file.ReadAt(stretch.offset, stretch.before.data(), stretch.before.size(), error);
    if (!got || *got != stretch.before.size()) {
        if (!error) {
            // The file was cut short since its layout was read.
            error = std::make_error_code(std::errc::io_error);
        }
        return false;
    }
    stretch.after = stretch.before;
    const std::uint64_t end = stretch.offset + stretch.after.size();
    for (const ByteRange& range : plan.ranges) {
        const std::uint64_t begin = std::max(range.begin, stretch.offset);
        const std::uint64_t rangeEnd = std::min(range.end, end);
        if (begin < rangeEnd) {
            SilenceZeroBytes(
                std::span(stretch.after).subspan(begin - stretch.offset, rangeEnd - begin));
        }
    }
    return true;
}

// One channel's bytes in view, its blocks taken out of the groups.
std::vector<char> ChannelBytes(const std::vector<char>& groups, const ChannelSpan& span,
                               std::uint32_t channel) {
    std::vector<char> bytes;
    bytes.reserve(groups.size() / span.channels);
    for (std::uint64_t at = channel * std::uint64_t{kBlockSize}; at < groups.size();
         at += span.GroupBytes()) {
        bytes.insert(bytes.end(), groups.begin() + static_cast<std::ptrdiff_t>(at),
                     groups.begin() + static_cast<std::ptrdiff_t>(at + kBlockSize));
    }
    const std::uint64_t skip = span.readBegin - span.FirstGroup() * kBlockSize;
    const std::uint64_t size = span.end - span.readBegin;
    return {bytes.begin() + static_cast<std::ptrdiff_t>(skip),
            bytes.begin() + static_cast<std::ptrdiff_t>(skip + size)};
}

std::vector<std::int64_t> BoundariesIn(const ChannelSpan& span, std::int64_t count) {
    std::vector<std::int64_t> boundaries;
    for (std::uint64_t at = RoundUp(span.firstLevel, kBlockSize); at <= span.end;
         at += kBlockSize) {
        boundaries.push_back(static_cast<std::int64_t>(at * 8) - count);
    }
    return boundaries;
}

TailWaveform WaveformOf(const FixedLayoutScan& fixed, const ChannelSpan& span,
                        const GroupStretch& stretch) {
    const std::uint32_t rate = *fixed.scan.sampleRate;
    const auto count = static_cast<std::int64_t>(fixed.scan.fmt->sampleCount);
    const std::size_t filter = FilterBytesFor(rate);
    TailWaveform waveform;
    waveform.sampleRate = rate;
    waveform.sampleCount = fixed.scan.fmt->sampleCount;
    waveform.speakers = SpeakersOf(fixed.channelType, span.channels);
    waveform.firstLevelAt = static_cast<std::int64_t>(span.firstLevel * 8) -
                            8 * static_cast<std::int64_t>(filter) + 12 - count;
    waveform.viewEnd = static_cast<std::int64_t>(span.end * 8) - count;
    waveform.blockBoundaries = BoundariesIn(span, count);
    waveform.channels.resize(span.channels);
    if (stretch.before.empty()) {
        // A track too short to fill the filter once: nothing to draw but the marks.
        return waveform;
    }
    for (std::uint32_t channel = 0; channel < span.channels; ++channel) {
        waveform.channels[channel] = {
            LowPassLevels(ChannelBytes(stretch.before, span, channel), filter),
            LowPassLevels(ChannelBytes(stretch.after, span, channel), filter)};
    }
    return waveform;
}

TailWaveformOutcome Failed(TailWaveformOutcome outcome, FailureCause cause,
                           std::error_code error = {},
                           LayoutProblem problem = LayoutProblem::kFieldsMissing) {
    outcome.failure = cause;
    outcome.error = error;
    outcome.layoutProblem = problem;
    return outcome;
}

}  // namespace

std::vector<Speaker> SpeakersOf(std::uint32_t channelType, std::uint32_t channelCount) {
    std::vector<Speaker> speakers;
    switch (channelType) {
        case 1:
            speakers = {kCenter};
            break;
        case 2:
            speakers = {kLeft, kRight};
            break;
        case 3:
            speakers = {kLeft, kRight, kCenter};
            break;
        case 4:
            speakers = {kLeft, kRight, kLeftSurround, kRightSurround};
            break;
        case 5:
            speakers = {kLeft, kRight, kCenter, kLowFrequency};
            break;
        case 6:
            speakers = {kLeft, kRight, kCenter, kLeftSurround, kRightSurround};
            break;
        case 7:
            speakers = {kLeft, kRight, kCenter, kLowFrequency, kLeftSurround, kRightSurround};
            break;
        default:
            break;
    }
    if (speakers.size() != channelCount) {
        speakers.clear();
    }
    return speakers;
}

std::size_t TailWaveform::LevelCount() const {
    return channels.empty() ? 0 : channels.front().before.size();
}

double TailWaveform::Milliseconds(std::int64_t samplesFromCount) const {
    return static_cast<double>(samplesFromCount) * 1000.0 / sampleRate;
}

std::size_t FilterBytesFor(std::uint32_t sampleRate) {
    return std::max<std::size_t>(1, std::uint64_t{8} * sampleRate / kLowestRate);
}

std::vector<float> LowPassLevels(std::span<const char> bytes, std::size_t filterBytes) {
    const std::size_t span = 2 * filterBytes - 1;
    std::vector<float> levels;
    if (bytes.size() < span) {
        return levels;
    }
    // Ones in the first i bytes, then the sums of filterBytes bytes ending at each byte from
    // the first whole one on, added up the same way.
    std::vector<std::uint64_t> ones(bytes.size() + 1, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ones[i + 1] = ones[i] + static_cast<std::uint64_t>(
                                    std::popcount(static_cast<unsigned char>(bytes[i])));
    }
    std::vector<std::uint64_t> sums(bytes.size() - filterBytes + 2, 0);
    for (std::size_t i = filterBytes - 1; i < bytes.size(); ++i) {
        const std::size_t k = i - (filterBytes - 1);
        sums[k + 1] = sums[k] + ones[i + 1] - ones[i + 1 - filterBytes];
    }
    const double samples = 8.0 * static_cast<double>(filterBytes * filterBytes);
    levels.reserve(bytes.size() - span + 1);
    for (std::size_t k = filterBytes - 1; k + 1 < sums.size(); ++k) {
        const auto weighed = static_cast<double>(sums[k + 1] - sums[k + 1 - filterBytes]);
        levels.push_back(static_cast<float>(2.0 * weighed / samples - 1.0));
    }
    return levels;
}

TailWaveformOutcome ReadTailWaveform(const std::filesystem::path& path,
                                     std::chrono::milliseconds before) {
    TailWaveformOutcome outcome;
    // What the intake says of the file, from its header alone.
    outcome.inspection = InspectDsf(path, {}, false);
    if (!outcome.inspection.IsAccepted()) {
        return outcome;
    }
    RegularFile file;
    if (const std::error_code error = file.Open(path, RegularFile::Access::kRead)) {
        return Failed(std::move(outcome), FailureCause::kSystemError, error);
    }
    FileStream in(file);
    const RewritePlan plan = PlanRewrite(in, SilenceMode::kPaddingOnly);
    if (plan.failure) {
        return Failed(std::move(outcome), *plan.failure, plan.error, plan.layoutProblem);
    }
    in.clear();
    const FixedLayoutScan fixed = ScanFixedLayout(in, file.Size());
    if (fixed.problem) {
        // The header changed since the plan read it.
        return Failed(std::move(outcome), FailureCause::kLayout, {}, *fixed.problem);
    }
    const ChannelSpan span = SpanOf(fixed, before);
    GroupStretch stretch;
    std::error_code error;
    if (span.firstLevel < span.end && !ReadStretch(file, span, plan, stretch, error)) {
        return Failed(std::move(outcome), FailureCause::kSystemError, error);
    }
    outcome.waveform = WaveformOf(fixed, span, stretch);
    return outcome;
}

}  // namespace dsf
