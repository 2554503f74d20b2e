// Joined albums checked against what the sources held: each channel's audio, read across the
// whole album, must come out of the joined copies byte for byte (a silenced zero run aside),
// every track but the last must end on a block, and each header and tag must be the source's
// but for the fields the join sets. Then the reasons an album is left unjoined, one a row.
#include "album_join.h"
#include "dsf_inspect.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "album_fixture.h"
#include "dsf_writer.h"
#include "file_times.h"
#include "outside_judges.h"
#include "recording_prompts.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;

using namespace albumtest;

std::vector<dsf::AlbumTrack> TracksOf(const std::vector<fs::path>& paths) {
    std::vector<dsf::AlbumTrack> tracks;
    for (const fs::path& path : paths) {
        tracks.push_back({path, std::nullopt, std::nullopt});
    }
    return tracks;
}

dsf::AlbumPlan Plan(const std::vector<fs::path>& paths) {
    std::error_code error;
    dsf::AlbumPlan plan = dsf::PlanAlbumJoin(TracksOf(paths), paths, error);
    EXPECT_FALSE(error) << error.message();
    return plan;
}

// Plans and writes the joined copies into out; their paths, every copy converted.
std::vector<fs::path> Join(const std::vector<fs::path>& paths, const fs::path& out) {
    const dsf::AlbumPlan plan = Plan(paths);
    EXPECT_TRUE(plan.Joined()) << "not joined: " << static_cast<int>(plan.notJoined.value());
    dsf::CopyRequest request;
    request.outputFolder = out;
    std::vector<fs::path> copies;
    for (const dsf::JoinedTrack& joined : dsf::WriteJoinedCopies(plan, request)) {
        EXPECT_TRUE(joined.outcome.Converted()) << joined.outcome.error.message();
        EXPECT_EQ(joined.sampleCount, SampleCountOf(dsftest::ReadFile(joined.outcome.output)));
        copies.push_back(joined.outcome.output);
    }
    return copies;
}

class AlbumJoinTest : public testing::TestWithParam<AlbumShape> {
  protected:
    dsftest::TempDir dir;
};

TEST_P(AlbumJoinTest, EachChannelsAudioCrossesTheAlbumUnchanged) {
    const AlbumShape& album = GetParam();
    const std::vector<fs::path> copies = Join(WriteAlbum(album, dir / "album"), dir / "out");
    ASSERT_EQ(copies.size(), album.tracks.size());
    for (std::uint32_t channel = 0; channel < album.channels; ++channel) {
        Bytes joined;
        for (const fs::path& copy : copies) {
            const Bytes audio = ChannelAudio(dsftest::ReadFile(copy), channel);
            joined.insert(joined.end(), audio.begin(), audio.end());
        }
        EXPECT_TRUE(joined == AlbumAudio(album, channel)) << "channel " << channel;
    }
}

TEST_P(AlbumJoinTest, EveryTrackButTheLastEndsOnABlock) {
    const AlbumShape& album = GetParam();
    const std::vector<fs::path> copies = Join(WriteAlbum(album, dir / "album"), dir / "out");
    ASSERT_EQ(copies.size(), album.tracks.size());
    std::uint64_t samples = 0;
    std::uint64_t sourceSamples = 0;
    for (std::size_t track = 0; track < copies.size(); ++track) {
        const Bytes copy = dsftest::ReadFile(copies[track]);
        const Bytes padding = PaddingOf(copy);
        if (track + 1 < copies.size()) {
            EXPECT_EQ(SampleCountOf(copy) % (kBlock * 8), 0u) << copies[track];
            EXPECT_GT(SampleCountOf(copy), 0u) << copies[track];
            EXPECT_TRUE(padding.empty()) << copies[track];
        } else {
            EXPECT_EQ(std::count(padding.begin(), padding.end(), 0x69),
                      static_cast<std::ptrdiff_t>(padding.size()));
        }
        samples += SampleCountOf(copy);
        sourceSamples += album.tracks[track].audioBytes * 8 - album.tracks[track].bitsShort;
    }
    EXPECT_EQ(samples, sourceSamples);
}

TEST_P(AlbumJoinTest, HeadersAndTagsAreTheSourcesButForTheJoinedFields) {
    const AlbumShape& album = GetParam();
    const std::vector<fs::path> sources = WriteAlbum(album, dir / "album");
    const std::vector<fs::path> copies = Join(sources, dir / "out");
    ASSERT_EQ(copies.size(), album.tracks.size());
    for (std::size_t track = 0; track < copies.size(); ++track) {
        SCOPED_TRACE(copies[track]);
        const Bytes source = dsftest::ReadFile(sources[track]);
        const Bytes copy = dsftest::ReadFile(copies[track]);
        EXPECT_EQ(HeaderBesideJoinedFields(copy), HeaderBesideJoinedFields(source));
        const std::uint64_t dataEnd = 80 + DataChunkSizeOf(copy);
        EXPECT_EQ(DataChunkSizeOf(copy),
                  12 + BlocksFor((SampleCountOf(copy) + 7) / 8) * kBlock * album.channels);
        EXPECT_EQ(TotalSizeOf(copy), copy.size());
        const Bytes tag(copy.begin() + static_cast<std::ptrdiff_t>(dataEnd), copy.end());
        EXPECT_EQ(tag, album.tracks[track].tag ? TagFor(track) : Bytes{});
        EXPECT_EQ(MetadataPointerOf(copy), album.tracks[track].tag ? dataEnd : 0);
    }
}

TEST_P(AlbumJoinTest, AJoinedAlbumJoinsToTheSameBytes) {
    const AlbumShape& album = GetParam();
    const std::vector<fs::path> once = Join(WriteAlbum(album, dir / "album"), dir / "once");
    const std::vector<fs::path> twice = Join(once, dir / "twice");
    ASSERT_EQ(twice.size(), once.size());
    for (std::size_t track = 0; track < once.size(); ++track) {
        EXPECT_TRUE(dsftest::ReadFile(twice[track]) == dsftest::ReadFile(once[track]))
            << twice[track];
    }
}

// A zero run its writer counted as samples is silenced by the join as by the padding-only copy
// of the same file, and counted alike, for the track made from that file: a track but the
// last hands the run, which lies in its last fragment, to the head of the next one.
TEST_P(AlbumJoinTest, EachTrackCountsTheZeroRunsItsPaddingOnlyCopyCounts) {
    const AlbumShape& album = GetParam();
    const std::vector<fs::path> sources = WriteAlbum(album, dir / "album");
    dsf::CopyRequest request;
    request.outputFolder = dir / "joined";
    const std::vector<dsf::JoinedTrack> joined = dsf::WriteJoinedCopies(Plan(sources), request);
    ASSERT_EQ(joined.size(), sources.size());
    for (std::size_t track = 0; track < sources.size(); ++track) {
        SCOPED_TRACE(sources[track]);
        dsf::CopyRequest single;
        single.outputFolder = dir / "single";
        single.mode = dsf::SilenceMode::kPaddingOnly;
        const dsf::ConversionOutcome copy = dsf::WriteSilencedCopy(sources[track], single);
        ASSERT_TRUE(copy.Converted());
        ASSERT_TRUE(joined[track].outcome.Converted());
        EXPECT_EQ(copy.changedInsideSamples, album.channels * album.tracks[track].zeroRun);
        EXPECT_EQ(joined[track].outcome.changedInsideSamples, copy.changedInsideSamples);
    }
}

// changedBytes is what a byte-by-byte comparison of each copy with its source finds, at every
// offset: the header's fields, the moved blocks, the silenced zero runs, the tag that moved
// with the sample data's end, and the bytes past a shorter copy's end.
TEST_P(AlbumJoinTest, ChangedBytesAreTheBytesThatDifferFromTheSource) {
    const AlbumShape& album = GetParam();
    const std::vector<fs::path> sources = WriteAlbum(album, dir / "album");
    dsf::CopyRequest request;
    request.outputFolder = dir / "out";
    const std::vector<dsf::JoinedTrack> joined = dsf::WriteJoinedCopies(Plan(sources), request);
    ASSERT_EQ(joined.size(), sources.size());
    for (std::size_t track = 0; track < sources.size(); ++track) {
        SCOPED_TRACE(sources[track]);
        ASSERT_TRUE(joined[track].outcome.Converted());
        EXPECT_EQ(joined[track].outcome.changedBytes,
                  BytesThatDiffer(dsftest::ReadFile(sources[track]),
                                  dsftest::ReadFile(joined[track].outcome.output)));
    }
}

const AlbumShape kAlbums[] = {
    // Long enough that a track is written in several batches, its fragment off the blocks.
    {"Stereo", 2, 1, {{37 * kBlock + 777}, {2 * kBlock + 3000}, {kBlock + 5}}},
    {"Mono8BitUntagged", 1, 8, {{kBlock + 100, false}, {3 * kBlock + 4000, false}, {9, false}}},
    {"SixChannels", 6, 1, {{20 * kBlock + 1}, {kBlock + 4095, false}, {kBlock}, {2 * kBlock}}},
    {"FirstEndsOnABlock", 2, 1, {{2 * kBlock}, {kBlock + 10}, {300}}},
    // The middle track is shorter than a block: with what it receives it still fills one.
    {"CarriesThroughAShortMiddle", 2, 1, {{kBlock + 3000}, {1500}, {kBlock + 10}}},
    {"ZeroRunsSilenced", 2, 1, {{kBlock + 200, true, 64}, {2 * kBlock + 50, true, 20}, {100}}},
    // The last track receives fewer bytes than its zero run holds: most of the run, silenced,
    // stays where the source had it as 0x00.
    {"ZeroRunMostlyInPlace", 2, 1, {{2 * kBlock + 10}, {kBlock + 500, true, 64}}},
    {"LastCountNoMultipleOf8", 2, 8, {{kBlock + 70}, {kBlock + 33, true, 0, 3}}},
    // Tracks of a few MiB, written a MiB at a time, each batch's blocks taken from one block
    // before its own offsets in the source; the last track grows by a group of blocks.
    {"ManyBatches",
     2,
     1,
     {{300 * kBlock + 777, true, 30}, {200 * kBlock + 4000, true, 16}, {150 * kBlock + 3500}}},
    {"ManyBatchesSixChannels", 6, 1, {{90 * kBlock + 9, false}, {100 * kBlock + 4095}, {50}}},
};

INSTANTIATE_TEST_SUITE_P(Albums, AlbumJoinTest, testing::ValuesIn(kAlbums),
                         [](const testing::TestParamInfo<AlbumShape>& info) {
                             return info.param.name;
                         });

TEST(AlbumJoinPlan, PiecesMoveEachFragmentToTheNextTrack) {
    dsftest::TempDir dir;
    const AlbumShape album{"Plan", 2, 1, {{kBlock + 3000}, {1500}, {kBlock + 10}}};
    const dsf::AlbumPlan plan = Plan(WriteAlbum(album, dir / "album"));
    ASSERT_EQ(plan.tracks.size(), 3u);
    using Pieces = std::vector<dsf::StreamPiece>;
    EXPECT_EQ(plan.tracks[0].pieces, (Pieces{{0, 0, kBlock}}));
    EXPECT_EQ(plan.tracks[1].pieces, (Pieces{{0, kBlock, kBlock + 3000}, {1, 0, 1096}}));
    EXPECT_EQ(plan.tracks[2].pieces, (Pieces{{1, 1096, 1500}, {2, 0, kBlock + 10}}));
    EXPECT_EQ(plan.tracks[2].sampleCount, (404 + kBlock + 10) * 8);
}

// A source changed since the plan, or only touched within the same second (its size and
// bytes as they were), fails the copies that read it.
TEST(AlbumJoinCopy, ASourceChangedSinceThePlanFailsTheTracksThatReadIt) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
    } changes[] = {
        {"rewritten",
         [](const fs::path& path) {
             Bytes changed = dsftest::ReadFile(path);
             changed[kHeaderSize] ^= 0xff;
             const auto time = fs::last_write_time(path);
             dsftest::WriteFile(path, changed);
             fs::last_write_time(path, time + std::chrono::seconds(10));
         }},
        {"touched within the second",
         [](const fs::path& path) {
             if (!dsftest::MoveTimeByTheLeastStep(path)) {
                 GTEST_SKIP() << "this file system keeps no time finer than a second";
             }
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        dsftest::TempDir dir;
        const AlbumShape album{"Changed", 2, 1, {{kBlock + 100}, {kBlock + 200}, {kBlock + 300}}};
        const std::vector<fs::path> paths = WriteAlbum(album, dir / "album");
        const dsf::AlbumPlan plan = Plan(paths);
        ASSERT_TRUE(plan.Joined());
        c.change(paths[1]);
        if (testing::Test::IsSkipped()) {
            return;
        }

        dsf::CopyRequest request;
        request.outputFolder = dir / "out";
        const std::vector<dsf::JoinedTrack> joined = dsf::WriteJoinedCopies(plan, request);
        ASSERT_EQ(joined.size(), 3u);
        EXPECT_TRUE(joined[0].outcome.Converted());
        for (const std::size_t track : {1, 2}) {
            EXPECT_EQ(joined[track].outcome.status, dsf::ConversionStatus::kFailed);
            EXPECT_EQ(joined[track].outcome.stage, dsf::FailureStage::kReadingSource);
            EXPECT_EQ(joined[track].outcome.cause, dsf::FailureCause::kChangedWhileRepaired);
            EXPECT_FALSE(fs::exists(joined[track].outcome.output));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1)
            << "a temporary file was left behind";
    }
}

// A source changed while its joined copy is being written, once every byte was read from it:
// that copy fails too, and nothing stands under its name.
TEST(AlbumJoinCopy, ASourceChangedWhileItsCopyIsWrittenFailsThatCopy) {
    dsftest::TempDir dir;
    const AlbumShape album{"Midway", 2, 1, {{kBlock + 100}, {kBlock + 200}, {kBlock + 300}}};
    const std::vector<fs::path> paths = WriteAlbum(album, dir / "album");
    const dsf::AlbumPlan plan = Plan(paths);
    ASSERT_TRUE(plan.Joined());
    dsf::CopyRequest request;
    request.outputFolder = dir / "out";
    bool changed = false;
    request.afterReading = [&] {
        if (!changed) {
            changed = true;
            Bytes bytes = dsftest::ReadFile(paths[0]);
            bytes[kHeaderSize] ^= 0xff;
            dsftest::WriteFile(paths[0], bytes);
        }
    };

    const std::vector<dsf::JoinedTrack> joined = dsf::WriteJoinedCopies(plan, request);

    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[0].outcome.cause, dsf::FailureCause::kChangedWhileRepaired);
    EXPECT_FALSE(fs::exists(joined[0].outcome.output));
    EXPECT_FALSE(joined[1].outcome.Converted());  // its head is a fragment of the first
    EXPECT_TRUE(joined[2].outcome.Converted());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

#if !defined(_WIN32)
// A full disk while a long track is written: its batches are written behind the reads, and a
// write that fails, with more batches to come, fails that copy as a write and leaves nothing of
// it; a copy the disk still takes whole is written. The size limit makes every write past it
// fail with EFBIG; Windows has no such limit to set.
TEST(AlbumJoinCopy, AWriteThatFailsMidwayFailsThatCopyAsAWrite) {
    dsftest::TempDir dir;
    const AlbumShape album{"Full", 2, 1, {{300 * kBlock + 10}, {200 * kBlock + 20}, {60 * kBlock}}};
    const dsf::AlbumPlan plan = Plan(WriteAlbum(album, dir / "album"));
    ASSERT_TRUE(plan.Joined());
    dsf::CopyRequest request;
    request.outputFolder = dir / "out";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 1536 * 1024;  // the third track's copy alone fits
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const std::vector<dsf::JoinedTrack> joined = dsf::WriteJoinedCopies(plan, request);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    ASSERT_EQ(joined.size(), 3u);
    for (const std::size_t track : {0, 1}) {
        SCOPED_TRACE(track);
        EXPECT_EQ(joined[track].outcome.status, dsf::ConversionStatus::kFailed);
        EXPECT_EQ(joined[track].outcome.stage, dsf::FailureStage::kWritingOutput);
        EXPECT_EQ(joined[track].outcome.error, std::errc::file_too_large);
        EXPECT_FALSE(fs::exists(joined[track].outcome.output));
    }
    EXPECT_TRUE(joined[2].outcome.Converted());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
}

// A time past 2262, which a std::filesystem time cannot hold, is a time like any other: the
// album is planned and joined.
TEST(AlbumJoinCopy, ATrackDatedPast2262IsJoined) {
    dsftest::TempDir dir;
    const AlbumShape album{"Future", 2, 1, {{kBlock + 100}, {kBlock + 200}}};
    const std::vector<fs::path> paths = WriteAlbum(album, dir / "album");
    // 2300-01-01.
    const timespec times[2] = {{10413792000, 0}, {10413792000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, paths[1].c_str(), times, 0), 0);

    const dsf::AlbumPlan plan = Plan(paths);
    ASSERT_TRUE(plan.Joined());
    dsf::CopyRequest request;
    request.outputFolder = dir / "out";
    for (const dsf::JoinedTrack& joined : dsf::WriteJoinedCopies(plan, request)) {
        EXPECT_TRUE(joined.outcome.Converted()) << joined.outcome.output;
    }
}
#endif

TEST(AlbumJoinCopy, AnExistingCopyIsReplacedOnlyWhenTheAnswerIsYes) {
    dsftest::TempDir dir;
    const AlbumShape album{"Existing", 1, 1, {{kBlock + 100}, {kBlock + 200}}};
    const dsf::AlbumPlan plan = Plan(WriteAlbum(album, dir / "album"));
    fs::create_directories(dir / "out");
    dsftest::WriteFile(dir / "out" / "01_Hushtail.dsf", Bytes{1, 2, 3});
    for (const bool answer : {false, true}) {
        dsftest::RecordingPrompts prompts(answer);
        dsf::CopyRequest request;
        request.outputFolder = dir / "out";
        request.replaceExisting = prompts.Question();
        const std::vector<dsf::JoinedTrack> joined = dsf::WriteJoinedCopies(plan, request);
        ASSERT_EQ(joined.size(), 2u);
        EXPECT_EQ(prompts.questions, std::vector<fs::path>{dir / "out" / "01_Hushtail.dsf"});
        EXPECT_EQ(joined[0].outcome.status,
                  answer ? dsf::ConversionStatus::kConverted : dsf::ConversionStatus::kDeclined);
        EXPECT_EQ(dsftest::ReadFile(dir / "out" / "01_Hushtail.dsf").size() == 3, !answer);
        if (!answer) {
            fs::remove(dir / "out" / "02_Hushtail.dsf");
        }
    }
}

// ---- Albums that are not joined ----

struct FolderTrack {
    std::string name;
    Bytes file;
    std::optional<std::string> album;
    std::optional<std::uint32_t> number;
    bool inRun = true;
};

// Three stereo tracks, each a few blocks long, with an ID3 tag.
std::vector<FolderTrack> GoodAlbum() {
    const AlbumShape album{"Good", 2, 1, {{2 * kBlock + 10}, {kBlock + 20}, {kBlock + 30}}};
    std::vector<FolderTrack> tracks;
    for (std::size_t track = 0; track < album.tracks.size(); ++track) {
        tracks.push_back({TrackName(track), TrackFile(album, track), "Album",
                          static_cast<std::uint32_t>(track + 1)});
    }
    return tracks;
}

// The track as a fixture would write it, with one change.
Bytes Rebuilt(std::uint32_t channels, std::uint64_t audioBytes,
              const std::function<void(dsftest::DsfFixture&)>& change) {
    dsftest::DsfFixture fixture;
    fixture.channels = channels;
    fixture.sampleData =
        dsftest::BlockedSampleData(channels, kBlock, audioBytes, BlocksFor(audioBytes));
    fixture.sampleCount = audioBytes * 8;
    change(fixture);
    return dsftest::BuildDsf(fixture);
}

struct CauseCase {
    const char* name;
    std::function<void(std::vector<FolderTrack>&)> change;
    std::optional<dsf::JoinCause> cause;  // nothing: joined
    std::string causedBy;                 // the file's name
};

void PrintTo(const CauseCase& cause, std::ostream* out) {
    *out << cause.name;
}

const CauseCase kCauses[] = {
    {"Joined", [](auto&) {}, std::nullopt, ""},
    {"AMissingTitleDiffersFromNone", [](auto& tracks) { tracks[1].album.reset(); }, std::nullopt,
     ""},
    {"AMissingNumberSaysNothingOfTheOrder",
     [](auto& tracks) {
         tracks[0].number = 7;
         tracks[2].number.reset();
     },
     std::nullopt, ""},
    {"Incomplete", [](auto& tracks) { tracks[1].inRun = false; }, dsf::JoinCause::kIncomplete,
     "02.dsf"},
    {"HoldsCopies",
     [](auto& tracks) {
         tracks.push_back({"02_Hushtail.dsf", tracks[1].file, "Album", 4});
     },
     dsf::JoinCause::kHoldsCopies, "02_Hushtail.dsf"},
    {"SingleTrack", [](auto& tracks) { tracks.resize(1); }, dsf::JoinCause::kSingleTrack, "01.dsf"},
    {"AlbumsDiffer", [](auto& tracks) { tracks[2].album = "Other"; }, dsf::JoinCause::kAlbumsDiffer,
     "03.dsf"},
    {"TrackOrder", [](auto& tracks) { tracks[1].number = 1; }, dsf::JoinCause::kTrackOrder,
     "02.dsf"},
    {"BytesAfterTheSampleDataThatAreNoTag",
     [](auto& tracks) {
         tracks[1].file = Rebuilt(2, kBlock + 20, [](auto& f) {
             f.trailer = {'J', 'U', 'N', 'K'};
         });
     },
     dsf::JoinCause::kLayout, "02.dsf"},
    {"PaddingUnknown",
     [](auto& tracks) {
         tracks[2].file = Rebuilt(2, kBlock + 30, [](auto& f) { *f.sampleCount += 8 * kBlock; });
     },
     dsf::JoinCause::kLayout, "03.dsf"},
    {"NotDsf", [](auto& tracks) { tracks[0].file = Bytes(200, 7); }, dsf::JoinCause::kLayout,
     "01.dsf"},
    {"SampleRatesDiffer",
     [](auto& tracks) {
         tracks[1].file = Rebuilt(2, kBlock + 20, [](auto& f) { f.sampleRate = 5644800; });
     },
     dsf::JoinCause::kFormatsDiffer, "02.dsf"},
    {"ChannelCountsDiffer",
     [](auto& tracks) { tracks[2].file = Rebuilt(1, kBlock + 30, [](auto&) {}); },
     dsf::JoinCause::kFormatsDiffer, "03.dsf"},
    {"BitsPerSampleDiffer",
     [](auto& tracks) {
         tracks[1].file = Rebuilt(2, kBlock + 20, [](auto& f) { f.bitsPerSample = 8; });
     },
     dsf::JoinCause::kFormatsDiffer, "02.dsf"},
    {"BlockSizeNot4096",
     [](auto& tracks) {
         tracks[1].file = Rebuilt(2, 2 * kBlock, [](auto& f) { f.blockSize = 8192; });
     },
     dsf::JoinCause::kFormatsDiffer, "02.dsf"},
    {"Unaligned",
     [](auto& tracks) {
         tracks[1].file = Rebuilt(2, kBlock + 20, [](auto& f) { *f.sampleCount -= 3; });
     },
     dsf::JoinCause::kUnaligned, "02.dsf"},
    {"LastTrackMayBeUnaligned",
     [](auto& tracks) {
         tracks[2].file = Rebuilt(2, kBlock + 30, [](auto& f) { *f.sampleCount -= 3; });
     },
     std::nullopt, ""},
    {"ShortTrack",
     [](auto& tracks) {
         tracks[0].file = Rebuilt(2, 2 * kBlock, [](auto&) {});
         tracks[1].file = Rebuilt(2, 100, [](auto&) {});
     },
     dsf::JoinCause::kShortTrack, "02.dsf"},
};

class AlbumJoinCauseTest : public testing::TestWithParam<CauseCase> {};

TEST_P(AlbumJoinCauseTest, ThePlanNamesTheCauseAndTheFile) {
    dsftest::TempDir dir;
    std::vector<FolderTrack> tracks = GoodAlbum();
    GetParam().change(tracks);
    std::vector<dsf::AlbumTrack> run;
    std::vector<fs::path> folder;
    for (const FolderTrack& track : tracks) {
        dsftest::WriteFile(dir / track.name, track.file);
        folder.push_back(dir / track.name);
        if (track.inRun) {
            run.push_back({dir / track.name, track.album, track.number});
        }
    }
    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbumJoin(run, folder, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(plan.notJoined, GetParam().cause);
    EXPECT_EQ(plan.Joined(), !GetParam().cause);
    EXPECT_EQ(plan.causedBy.filename().string(), GetParam().causedBy);
}

INSTANTIATE_TEST_SUITE_P(Causes, AlbumJoinCauseTest, testing::ValuesIn(kCauses),
                         [](const testing::TestParamInfo<CauseCase>& info) {
                             return info.param.name;
                         });

// An ID3v2.4 tag with the album title and the track number as text frames.
Bytes AlbumTag(const std::string& album, const std::string& number) {
    Bytes frames;
    for (const auto& [id, text] : {std::pair<std::string, std::string>{"TALB", album},
                                   std::pair<std::string, std::string>{"TRCK", number}}) {
        frames.insert(frames.end(), id.begin(), id.end());
        frames.insert(frames.end(), {0, 0, 0, static_cast<std::uint8_t>(text.size() + 1), 0, 0, 3});
        frames.insert(frames.end(), text.begin(), text.end());
    }
    Bytes tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(frames.size())};
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

// PlanAlbum reads each track's tag from the file, with its layout, and weighs what the tags say
// before the layout: a track whose layout keeps it out of a join still says, by its tag, that
// it belongs to another album.
TEST(AlbumJoinPlan, PlanAlbumReadsTheTagsFromTheFiles) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> tags;  // album, number
        std::uint32_t blockSizeOfTheSecond;
        std::optional<dsf::JoinCause> cause;
        std::string causedBy;
    } cases[] = {
        {"one album", {{"A", "1"}, {"A", "2"}, {"A", "3"}}, 4096, std::nullopt, ""},
        {"albums differ",
         {{"A", "1"}, {"A", "2"}, {"B", "3"}},
         4096,
         dsf::JoinCause::kAlbumsDiffer,
         "03.dsf"},
        {"out of order",
         {{"A", "1"}, {"A", "3"}, {"A", "2"}},
         4096,
         dsf::JoinCause::kTrackOrder,
         "03.dsf"},
        {"layout after the tags",
         {{"A", "1"}, {"A", "2"}, {"A", "3"}},
         8192,
         dsf::JoinCause::kFormatsDiffer,
         "02.dsf"},
        {"tags before the layout",
         {{"A", "1"}, {"B", "2"}, {"A", "3"}},
         8192,
         dsf::JoinCause::kAlbumsDiffer,
         "02.dsf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dsftest::TempDir dir;
        std::vector<fs::path> paths;
        for (std::size_t track = 0; track < c.tags.size(); ++track) {
            paths.push_back(dir / TrackName(track));
            const std::uint32_t blockSize = track == 1 ? c.blockSizeOfTheSecond : 4096;
            dsftest::WriteFile(paths.back(), Rebuilt(2, 2 * blockSize, [&](auto& f) {
                                   f.blockSize = blockSize;
                                   f.trailer = AlbumTag(c.tags[track].first, c.tags[track].second);
                               }));
        }
        std::error_code error;
        const dsf::AlbumPlan plan = dsf::PlanAlbum({paths[2], paths[0], paths[1]}, error);
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(plan.notJoined, c.cause);
        EXPECT_EQ(plan.causedBy.filename().string(), c.causedBy);
    }
}

TEST(AlbumJoinPlan, AnUnreadableTrackIsAnErrorAndPlansNothing) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = {dir / "01.dsf", dir / "02.dsf"};
    dsftest::WriteFile(paths[0], Rebuilt(2, kBlock + 1, [](auto&) {}));
    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbumJoin(TracksOf(paths), paths, error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(plan.Joined());
    EXPECT_EQ(plan.causedBy, paths[1]);
}

// ---- An outside decoder's view ----

using dsftest::HaveFfmpeg;
using dsftest::Quoted;

// The bytes of 32-bit float audio the decoder makes of the file, or nothing when it refuses.
std::optional<std::uintmax_t> DecodedSize(const fs::path& dsf, const fs::path& pcm) {
    const std::string command = "ffmpeg -nostdin -v error -y -i " + Quoted(dsf) + " -f f32le " +
                                Quoted(pcm) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    return fs::file_size(pcm);
}

TEST_P(AlbumJoinTest, FfmpegDecodesTheJoinedAlbumToAsManySamples) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const std::vector<fs::path> sources = WriteAlbum(GetParam(), dir / "album");
    const std::vector<fs::path> copies = Join(sources, dir / "out");
    std::uintmax_t before = 0;
    std::uintmax_t after = 0;
    for (std::size_t track = 0; track < sources.size(); ++track) {
        const std::optional<std::uintmax_t> source = DecodedSize(sources[track], dir / "s.pcm");
        const std::optional<std::uintmax_t> copy = DecodedSize(copies.at(track), dir / "c.pcm");
        ASSERT_TRUE(source && copy) << "ffmpeg could not decode " << copies[track];
        EXPECT_GT(*copy, 0u) << copies[track];
        before += *source;
        after += *copy;
    }
    EXPECT_EQ(after, before);
}

// Every track but the last ends on a block and has no padding left, so WavPack packs it
// without the warning it gives for padding that is not 0x00, and unpacks it byte for byte:
// the joined album is clean for archivists too.
TEST_P(AlbumJoinTest, WavPackTakesEveryTrackButTheLastWithoutAWarningAndGivesItBack) {
    if (!dsftest::HaveWavPack()) {
        GTEST_SKIP() << "wavpack is not installed";
    }
    const std::vector<fs::path> copies = Join(WriteAlbum(GetParam(), dir / "album"), dir / "out");
    for (std::size_t track = 0; track + 1 < copies.size(); ++track) {
        SCOPED_TRACE(copies[track]);
        const dsftest::RoundTrip trip = dsftest::PackAndUnpack(copies[track], dir.path());
        EXPECT_EQ(trip.warnings.find("not padded"), std::string::npos) << trip.warnings;
        EXPECT_EQ(trip.unpacked, dsftest::ReadFile(copies[track]));
    }
}

// The run's files taken as albums, one a folder: where each album stands, and which files it
// holds in which order (indices from 1 in the order of the paths).
struct GroupingCase {
    const char* label;
    std::vector<std::string> paths;
    std::vector<std::vector<std::size_t>> albums;
};

std::vector<std::vector<std::size_t>> AlbumsAt(const std::vector<std::string>& texts) {
    std::vector<fs::path> paths;
    for (const std::string& text : texts) {
        paths.push_back(dsf::PathFromText(text));
    }
    std::vector<std::vector<std::size_t>> albums = dsf::AlbumsAmong(paths);
    for (std::vector<std::size_t>& album : albums) {
        for (std::size_t& index : album) {
            ++index;
        }
    }
    return albums;
}

TEST(AlbumsAmongTest, EachFolderIsOneAlbumWhereItsFirstFileStands) {
    const GroupingCase cases[] = {
        {"nothing", {}, {}},
        {"one folder", {"/m/A/1.dsf", "/m/A/2.dsf", "/m/A/10.dsf"}, {{1, 2, 3}}},
        // A folder's files need not be next to each other, nor in order: an album's tracks come
        // in the natural order of their names, whatever order the run gives.
        {"interleaved folders",
         {"/m/A/2.dsf", "/m/B/1.dsf", "/m/A/1.dsf", "/m/B/2.dsf", "/m/C/1.dsf"},
         {{3, 1}, {2, 4}, {5}}},
        {"shell order", {"/m/A/1.dsf", "/m/A/10.dsf", "/m/A/11.dsf", "/m/A/2.dsf"}, {{1, 4, 2, 3}}},
        // A subfolder is an album of its own, and so is its parent.
        {"disc folders",
         {"/m/A/Disc 1/1.dsf", "/m/A/x.dsf", "/m/A/Disc 2/1.dsf", "/m/A/Disc 1/2.dsf"},
         {{1, 4}, {2}, {3}}},
        // Folders of the same name in other places are other albums.
        {"same name elsewhere", {"/m/A/CD/1.dsf", "/m/B/CD/1.dsf"}, {{1}, {2}}},
    };
    for (const GroupingCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AlbumsAt(c.paths), c.albums);
    }
}

// Folders are compared as the file system compares names: on Windows without regard to case.
TEST(AlbumsAmongTest, FoldersCompareAsTheFileSystemComparesNames) {
#if defined(_WIN32)
    const std::vector<std::vector<std::size_t>> expected = {{1, 2}};
#else
    const std::vector<std::vector<std::size_t>> expected = {{1}, {2}};
#endif
    EXPECT_EQ(AlbumsAt({"/m/Album/1.dsf", "/m/ALBUM/2.dsf"}), expected);
}

}  // namespace
