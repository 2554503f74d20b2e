// Padding-only copies and repairs in place checked with a DSF decoder nobody here wrote:
// FFmpeg trims playback to the sample count, so the padding is never heard and a file must
// decode to the same audio before and after. A restored file is checked with WavPack's round
// trip. Each check skips when its program is not installed (the set-up installs both).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dsf_writer.h"
#include "in_place_repair.h"
#include "outside_judges.h"
#include "recording_prompts.h"
#include "tail_silencer.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;

using dsftest::Decode;
using dsftest::HaveFfmpeg;
using dsftest::HaveWavPack;
using dsftest::PackAndUnpack;
using dsftest::RoundTrip;

struct Track {
    const char* name;
    std::uint32_t channels;
    std::uint32_t bitsPerSample;
    std::uint64_t audioBytes;  // per channel
};

void PrintTo(const Track& track, std::ostream* out) {
    *out << track.name;
}

constexpr std::uint32_t kBlock = 4096;

Bytes BuildTrack(const Track& track) {
    dsftest::DsfFixture fixture;
    fixture.channels = track.channels;
    fixture.bitsPerSample = track.bitsPerSample;
    // In one-bit samples whatever the bits per sample, as the decoder reads it.
    fixture.sampleCount = track.audioBytes * 8 - 3;
    const std::uint64_t groups = (track.audioBytes + kBlock - 1) / kBlock;
    fixture.sampleData =
        dsftest::BlockedSampleData(track.channels, kBlock, track.audioBytes, groups);
    return dsftest::BuildDsf(fixture);
}

class DecoderCheckTest : public testing::TestWithParam<Track> {
  protected:
    void SetUp() override {
        if (!HaveFfmpeg()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }

    // Converts in padding-only mode, repairs another copy of the source in place, and
    // decodes all three.
    void ExpectSameAudio(const fs::path& source) {
        dsftest::RecordingPrompts prompts;
        const dsf::ConversionOutcome outcome =
            dsftest::Convert(source, dir / "out", prompts, dsf::SilenceMode::kPaddingOnly);
        ASSERT_TRUE(outcome.Converted());
        ASSERT_NE(dsftest::ReadFile(outcome.output), dsftest::ReadFile(source))
            << "no padding was silenced: the check would prove nothing";
        const fs::path repaired = dir / "repaired.dsf";
        fs::copy_file(source, repaired);
        ASSERT_TRUE(dsf::RepairInPlace(repaired).Converted());
        EXPECT_EQ(dsftest::ReadFile(repaired), dsftest::ReadFile(outcome.output));

        const std::optional<Bytes> before = Decode(source, dir / "source.pcm");
        const std::optional<Bytes> after = Decode(outcome.output, dir / "copy.pcm");
        const std::optional<Bytes> inPlace = Decode(repaired, dir / "repaired.pcm");
        ASSERT_TRUE(before && after && inPlace) << "ffmpeg could not decode the files";
        EXPECT_FALSE(before->empty());
        EXPECT_TRUE(*before == *after) << "the copy decodes to other audio than the source";
        EXPECT_TRUE(*before == *inPlace) << "the repaired file decodes to other audio";
    }

    dsftest::TempDir dir;
};

const Track kTracks[] = {
    {"Mono", 1, 1, kBlock + 700},
    {"Stereo", 2, 1, 3 * kBlock + 1},
    {"SixChannels", 6, 1, kBlock + 2000},
    {"Stereo8Bit", 2, 8, kBlock + 123},
};

TEST_P(DecoderCheckTest, PaddingOnlyCopyDecodesToTheSameAudio) {
    const fs::path source = dir / "t.dsf";
    dsftest::WriteFile(source, BuildTrack(GetParam()));
    ExpectSameAudio(source);
}

// A repaired file's padding is not the 0x00 fill the format asks for, so WavPack cannot give
// it back as it was; after a restore it can, and the file is the writer's own again.
TEST_P(DecoderCheckTest, WavPackRoundTripIsExactAfterARestore) {
    if (!HaveWavPack()) {
        GTEST_SKIP() << "wavpack is not installed";
    }
    const fs::path file = dir / "t.dsf";
    const Bytes original = BuildTrack(GetParam());
    dsftest::WriteFile(file, original);
    ASSERT_TRUE(dsf::RepairInPlace(file).Converted());
    const RoundTrip repaired = PackAndUnpack(file, dir.path());
    EXPECT_NE(repaired.warnings.find("not padded with NULLs"), std::string::npos);
    EXPECT_NE(repaired.unpacked, dsftest::ReadFile(file));

    dsf::RepairOptions restore;
    restore.restore = true;
    ASSERT_TRUE(dsf::RepairInPlace(file, restore).Converted());
    EXPECT_EQ(dsftest::ReadFile(file), original);
    const RoundTrip restored = PackAndUnpack(file, dir.path());
    EXPECT_EQ(restored.warnings.find("not padded"), std::string::npos) << restored.warnings;
    EXPECT_EQ(restored.unpacked, original);
}

INSTANTIATE_TEST_SUITE_P(Tracks, DecoderCheckTest, testing::ValuesIn(kTracks),
                         [](const auto& info) { return std::string(info.param.name); });

// The same comparison notices a single changed byte of audio, so a match above means
// something.
TEST(DecoderCheck, ChangedAudioDecodesDifferently) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    dsftest::TempDir dir;
    const Bytes original = BuildTrack(kTracks[1]);
    Bytes changed = original;
    // A byte of the first channel's audio, in its last whole block.
    changed[dsftest::kSampleDataOffset + 2 * 2 * kBlock + 100] ^= 0xFF;
    dsftest::WriteFile(dir / "a.dsf", original);
    dsftest::WriteFile(dir / "b.dsf", changed);
    const std::optional<Bytes> a = Decode(dir / "a.dsf", dir / "a.pcm");
    const std::optional<Bytes> b = Decode(dir / "b.dsf", dir / "b.pcm");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(*a == *b);
}

// The files written by other programs whose padding holds zeros.
TEST(DecoderCheck, RealFilesDecodeToTheSameAudio) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const fs::path folder = HUSHTAIL_REAL_DATA_DIR;
    int checked = 0;
    for (const char* name :
         {"dsd2dxd-test_1kHz_mono_128.dsf", "dsd2dxd-test_1kHz_stereo_128.dsf",
          "dsd2dxd-test_pinknoise_mono_128.dsf", "dsd2dxd-test_pinknoise_stereo_128.dsf"}) {
        if (!fs::exists(folder / name)) {
            continue;
        }
        SCOPED_TRACE(name);
        dsftest::TempDir dir;
        dsftest::RecordingPrompts prompts;
        const auto outcome =
            dsftest::Convert(folder / name, dir / "out", prompts, dsf::SilenceMode::kPaddingOnly);
        ASSERT_TRUE(outcome.Converted());
        // The shared files are never written: a copy of one is repaired in place.
        fs::copy_file(folder / name, dir / "repaired.dsf");
        fs::permissions(dir / "repaired.dsf", fs::perms::owner_write, fs::perm_options::add);
        ASSERT_TRUE(dsf::RepairInPlace(dir / "repaired.dsf").Converted());
        const auto before = Decode(folder / name, dir / "source.pcm");
        const auto after = Decode(outcome.output, dir / "copy.pcm");
        const auto inPlace = Decode(dir / "repaired.dsf", dir / "repaired.pcm");
        ASSERT_TRUE(before && after && inPlace);
        EXPECT_TRUE(*before == *after);
        EXPECT_TRUE(*before == *inPlace);
        ++checked;
    }
    if (checked == 0) {
        GTEST_SKIP() << "no files in " << folder;
    }
}

}  // namespace
