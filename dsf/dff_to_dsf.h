// Writing DSF files from a DFF (DSDIFF) file: one DSF for the whole file, or for an edited
// master with two or more track starts one DSF per track, joined at their blocks so that no
// byte of audio is lost or played twice between them. Each DSF holds the DFF's bytes with
// their bits reversed (DFF stores the first sample in a byte's most significant bit, DSF in
// its least significant one), in 4096-byte blocks per channel in DSF's channel order, each
// channel's last block filled with silence, and the DFF's ID3 tag or one made from its texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "conversion_outcome.h"
#include "dff_format.h"
#include "regular_file.h"
#include "tail_silencer.h"

namespace dsf {

// One DSF to be made: bytes [begin, end) of every channel of the DFF's sound data.
struct DffTrack {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint32_t number = 0;  // 1-based; 0 for the whole file
    std::string title;         // the track start's text as UTF-8; empty without one
    std::filesystem::path name;

    std::uint64_t BytesPerChannel() const { return end - begin; }
    bool operator==(const DffTrack&) const = default;
};

// The tracks of a DFF, or why it cannot be split.
struct DffSplit {
    std::vector<DffTrack> tracks;
    std::optional<DffProblem> problem;
    // Every track but the last ends on a whole block and hands the bytes after it to the head
    // of the next one.
    bool joinedAtBlocks = false;
    // Asked to join, the split is at the track starts instead, each track's last block
    // filled with silence: a track other than the last would hold no whole block.
    bool shortTrack = false;
};

// The tracks of the facts' sound data: one, named after source, unless two or more markers
// are track starts; then one a track start in the order of their places, the audio before
// the first going to the first track, named by TrackFileName. With joinAtBlocks each track
// but the last is cut at its last whole block, as the album join cuts DSF tracks. A track
// start outside the sound data, inside a byte, at its very end or at the place of another is
// refused.
DffSplit SplitIntoTracks(const DffFacts& facts, const std::filesystem::path& source,
                         bool joinAtBlocks);

// The DSF named after a DFF: its base name with ".dsf".
std::filesystem::path DsfNameForDff(const std::filesystem::path& source);

// "01 <text>.dsf", the number of at least two digits and as many as count has, or "01.dsf"
// for no text; the characters a file name may not hold on Windows or Linux become '_', and a
// text too long for a file name is cut at a character.
std::filesystem::path TrackFileName(std::uint32_t number, std::uint32_t count,
                                    std::string_view text);

// A DFF's text as UTF-8: as it stands when it is valid UTF-8, else read as Latin-1, as older
// writers stored it.
std::string DffTextAsUtf8(std::string_view text);

// The DSF's tag for the track: empty when copyFromSource says the DFF's own tag is copied
// byte for byte (the whole file with an "ID3 " chunk), else the one made of the DFF's texts.
struct TrackTag {
    std::optional<ByteRange> copyFromSource;
    std::string made;
};
TrackTag TagFor(const DffFacts& facts, const DffTrack& track, std::size_t trackCount);

// A DFF read and split, ready to be written track by track.
struct DffPlan {
    std::filesystem::path source;
    FileStamp stamp;  // the source as it was read
    DffFacts facts;
    DffSplit split;
    std::optional<DffProblem> problem;  // of the reading or the split
    std::error_code error;              // the source could not be read

    bool Ready() const { return !problem && !error && !split.tracks.empty(); }
};

DffPlan PlanDffConversion(const std::filesystem::path& source, bool joinAtBlocks);

struct DffConversionRequest {
    std::filesystem::path outputFolder;  // empty: OutputFolderFor's rule
    // Asked before an existing file is replaced; without it, none is.
    ReplaceQuestion replaceExisting;
    // With it, an output path it holds fails at once (kSameOutputInRun), and a written one is
    // added.
    RunOutputs* runOutputs = nullptr;
    // An edited master's tracks joined at their blocks.
    bool gapless = true;
};

// Writes one track of the plan into the folder under its name: assembled under a temporary
// name, synced, renamed into place and the folder synced, the sound data read a few groups of
// blocks at a time. Converted, declined when the replace question said no, or failed with
// where and why; a source that is no longer as planned fails it (kReadingSource,
// kChangedWhileRepaired).
ConversionOutcome WriteDffTrack(const DffPlan& plan, const DffTrack& track,
                                const std::filesystem::path& folder,
                                const DffConversionRequest& request);

// Plans the DFF and writes every track; one failed outcome (kReadingSource, kDffProblem or
// kSystemError) when the source is refused or cannot be read. Each track is written on its
// own: one that fails leaves the others.
std::vector<ConversionOutcome> ConvertDff(const std::filesystem::path& source,
                                          const DffConversionRequest& request);

}  // namespace dsf
