// Joining an album's tracks at their block boundaries: each track but the last hands the bytes
// after its last whole block, channel by channel, to the head of the next one, so that players
// that play whole blocks, or to the end of the data chunk, play no padding between tracks. The
// plan is made from bounded reads of every track; the joined copies are written from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "dsf_format.h"
#include "padding_diagnosis.h"
#include "padding_layout.h"
#include "regular_file.h"
#include "tail_silencer.h"

namespace dsf {

// Why an album is not joined; its tracks then get the padding-only repair instead. The plan
// names the first that applies, in this order: those that need no read of a track first.
enum class JoinCause {
    // The run's tracks are not exactly the folder's DSF files: a missing track would leave a
    // fragment without its neighbour.
    kIncomplete,
    // The folder holds both x.dsf and x_Hushtail.dsf: earlier copies beside their sources,
    // which would be joined into the album as tracks of their own.
    kHoldsCopies,
    // Fewer than two tracks: no boundary to move. Not a fault of the album.
    kSingleTrack,
    // Of the tracks that carry an album title, two carry different ones.
    kAlbumsDiffer,
    // Every track carries a track number, and they do not rise strictly in the album's order.
    kTrackOrder,
    // A track is not laid out as the format fixes it, its padding is unknown, or bytes that
    // are not an ID3 tag follow its sample data.
    kLayout,
    // The tracks do not share channel count, sampling rate and bits per sample, or a block
    // size is not 4096.
    kFormatsDiffer,
    // A track other than the last has a sample count that is no multiple of 8, so its
    // fragment would not start on a byte.
    kUnaligned,
    // A track other than the last would be left with no whole block.
    kShortTrack,
    // A join in place of the folder was cut short and is not finished yet: its tracks are
    // part joined. The next join in place finishes it.
    kInterruptedJoin,
    // Joined in place only: a track is a symbolic link, or a file with other names. A moved
    // track is a new file, which would part from them; the repair in place writes through
    // every name instead.
    kLinked,
    // Joined in place only: another join of the folder held it for longer than the join
    // waits. Its tracks are left as they are, since that join is working on them.
    kBusy,
    // Joined in place only: the album has more tracks than the process may hold open at
    // once, which a join in place must. Its tracks get the padding-only repair one by one.
    kTooManyTracks,
};

// One track of a run, with what its tag says; the caller reads the tag, the plan only compares.
struct AlbumTrack {
    std::filesystem::path path;
    std::optional<std::string> album;
    std::optional<std::uint32_t> trackNumber;
};

// The run's files grouped into albums, one a folder, as indices into paths: the albums in the
// order of their first files, each album's files in the album's order, the natural order of
// their names (as DsfFilesIn lists them), whatever order they were given in. Folders are
// compared as the file system compares names.
std::vector<std::vector<std::size_t>> AlbumsAmong(const std::vector<std::filesystem::path>& paths);

// The DSF files directly in folder (named .dsf or .DSF; regular files, or links to them), in
// natural name order, as the intake lists them. error is set when the folder cannot be read.
std::vector<std::filesystem::path> DsfFilesIn(const std::filesystem::path& folder,
                                              std::error_code& error);

// How much of the ID3 tag right after a track's sample data PlanAlbum reads for the album
// title and track number it carries.
inline constexpr std::uint64_t kMostTagBytes = 16 * 1024 * 1024;

// A track as the plan read it: what a copy takes over unchanged, and what it checks again
// before it reads the track.
struct AlbumSource {
    std::filesystem::path path;
    // The size and time it had when it was planned.
    FileStamp stamp;
    // The fixed header as read; a joined track keeps it but for four fields.
    std::array<char, kFixedHeaderSize> header{};
    std::uint32_t channelCount = 0;
    std::uint64_t sampleCount = 0;    // per channel, in one-bit samples
    std::uint64_t audioBytes = 0;     // per channel
    std::uint64_t sampleDataEnd = 0;  // the sample data begins at kFixedHeaderSize
    // Runs of 0x00 at the end of a channel's audio that its writer counted as samples, as
    // file ranges: silenced before they are joined.
    std::vector<ByteRange> zeroRuns;
    // The ID3 tag from the end of the sample data to the end of the file.
    std::optional<ByteRange> tag;
};

// Bytes [begin, end) of one source's audio, the same in every channel.
struct StreamPiece {
    std::size_t source = 0;  // index in AlbumPlan::sources
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    std::uint64_t Size() const { return end - begin; }
    bool operator==(const StreamPiece&) const = default;
};

// One joined track: its audio per channel, made of pieces of the sources in order, and the
// header fields that change.
struct TrackJoin {
    std::size_t source = 0;  // the track whose header and tag it keeps
    std::vector<StreamPiece> pieces;
    std::uint64_t sampleCount = 0;
    std::uint64_t audioBytes = 0;  // per channel: the pieces' sizes summed
    // The total file size, the metadata pointer (the tag right after the sample data, or 0)
    // and the data chunk's size (its header and its whole groups of blocks).
    HeaderFields header;
};

struct AlbumPlan {
    std::vector<AlbumSource> sources;  // the tracks as read, in album order, when joined
    std::vector<TrackJoin> tracks;     // empty when not joined
    std::optional<JoinCause> notJoined;
    // The file the cause (or the read error) is about: the track at fault, the folder's file
    // missing from the run, or the earlier copy.
    std::filesystem::path causedBy;
    // With kLayout, when the padding is unknown: why.
    std::optional<LayoutProblem> layoutProblem;

    bool Joined() const { return !tracks.empty(); }
};

// Reads and diagnoses every track (its header, the end of its sample data and its last group
// of blocks) and checks that the album may be joined. The album's order is the natural order
// of the tracks' names, whatever order tracksInRun comes in: plan.sources follow it, and so
// do the outcomes of a join. dsfFilesInFolder is every DSF file directly in its folder.
// error is set, and nothing planned, when a track cannot be read (causedBy says which).
AlbumPlan PlanAlbumJoin(const std::vector<AlbumTrack>& tracksInRun,
                        const std::vector<std::filesystem::path>& dsfFilesInFolder,
                        std::error_code& error);

// The album of tracksInRun, which share a folder, in any order: the folder listed, and each
// track opened once, its tag read with what the plan reads, and the join planned in the album's
// order. error is set when the folder cannot be listed (with causedBy empty) or a track cannot
// be read (causedBy says which).
AlbumPlan PlanAlbum(const std::vector<std::filesystem::path>& tracksInRun, std::error_code& error);

// What stopped a joined track from being written: where, and why.
struct JoinFailure {
    FailureStage stage = FailureStage::kWritingOutput;
    FailureCause cause = FailureCause::kSystemError;
    std::error_code error;
};

// Writes the joined track into out, a new empty file open for writing, reading its sources
// afresh, each byte once, and asking the system to write out as it goes. Once it is written, sets
// the outcome's counts: changedBytes, the bytes in which it differs from its source at the same
// offset, and changedInsideSamples, the source's zero runs silenced (as its padding-only repair
// counts them), wherever the join put them; the rest of the outcome is left alone. A source whose
// size or time is no longer as planned, or that another file took the name of, fails it
// (kReadingSource, kChangedWhileRepaired). afterReading, when set, is called once every byte is
// read, before the sources are checked.
std::optional<JoinFailure> WriteJoinedTrack(const AlbumPlan& plan, const TrackJoin& track,
                                            RegularFile& out, ConversionOutcome& outcome,
                                            const std::function<void()>& afterReading = {});

// Whether the joined track is its source as it stands but for the padding: its own audio,
// whole, under the same header. Such a track needs only the padding-only repair (as every
// track of an album joined before does).
bool MovesNothing(const AlbumPlan& plan, const TrackJoin& track);

// One joined track: the outcome as for any copy or repair (changedBytes counts the bytes in
// which it differs from its source at the same offset, changedInsideSamples its source's zero
// runs silenced), and the sample count it has.
struct JoinedTrack {
    ConversionOutcome outcome;
    std::uint64_t sampleCount = 0;
};

// Writes every track's joined copy under its OutputPathFor name, each assembled under a
// temporary name and renamed when complete, the sample data streamed about a MiB at a time
// and handed to the disk as it is written. The request's output folder, replace question and run
// outputs serve as for any copy; its mode and header fix do not apply, since a joined track's
// padding is silenced and its header fields set in any case. A source whose size or modification
// time is no longer as planned fails each copy that reads it (kReadingSource,
// kChangedWhileRepaired). Each track is written on its own: one that fails leaves the others.
// Nothing for an album not joined.
std::vector<JoinedTrack> WriteJoinedCopies(const AlbumPlan& plan, const CopyRequest& request);

}  // namespace dsf
