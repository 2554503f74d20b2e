// Repairing a DSF file where it stands: the 0x00 bytes in the padding of every channel's
// last block become DSD silence, and no other byte changes. Players stop at the sample
// count, so the file plays as before at every moment, even when a write is cut short.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "file_read_buffer.h"
#include "regular_file.h"
#include "tail_silencer.h"

namespace dsf {

struct RepairOptions {
    // Keep the file's modification time, as taggers' "preserve modification time" options
    // do; by default a repaired file shows as changed, so that backups take it up.
    bool keepModificationTime = false;
    // Put the format's 0x00 fill back in every padding byte past the sample count, instead
    // of silencing it, for a file that is to be packed by a lossless packer that expects the
    // format's fill. Bytes inside the sample count stay, since a 0x69 there may be audio. It
    // writes 0x00 over silence too, a repair's or the writer's own, which brings the click back:
    // the outcome tells of such a file (paddingWasSilent).
    bool restore = false;
    // Also set right the header fields the writer got wrong (FixHeader).
    bool fixHeader = false;
    // How long to wait for another repair of the same file to end (RegularFile::Open).
    std::chrono::milliseconds lockWait = RegularFile::kLockWait;
    // Called after the padding has been read and before anything is written; lets tests
    // change the file in that moment.
    std::function<void()> beforeWriting;
};

// Opens the file for reading and writing, finds its padding from that same open file, and
// silences it, with the zero run at the end of each channel's audio where its writer counted
// padding as samples. Only a regular file laid out as the format fixes it is written: anything else
// may hold the chunk identifiers by chance. Converted when the padding holds no 0x00 afterwards: a
// file that was already repaired is not written at all (changedBytes 0, its modification time
// stays). Failed, with the file left as it was, when it cannot be opened for writing, its layout
// does not add up, or it changed between the reading and the writing: in size (kSizeChanged,
// also when it shrank while being read), or in time, bytes or identity (another file renamed
// over it: kChangedWhileRepaired). The file's size never changes. outcome.output is the file
// itself. While it is open, other repairs of the file wait (RegularFile::Open).
ConversionOutcome RepairInPlace(const std::filesystem::path& file,
                                const RepairOptions& options = {});
// What every repair of a file does first: a join in place cut short in its folder finished or
// undone (FinishInterruptedJoin), waiting for another join of the folder for lockWait at most.
// False when there was one and it is not settled. Callers that open a folder's files before
// they repair them call it first, so that the files they open are the album's settled ones.
bool SettleUnfinishedJoinBeside(const std::filesystem::path& file,
                                std::chrono::milliseconds lockWait = RegularFile::kLockWait);
// The same with the file at path already open for reading and writing, as when it was
// inspected through that same open file; it is closed once repaired.
ConversionOutcome RepairInPlace(const std::filesystem::path& path, RegularFile& file,
                                const RepairOptions& options = {});
// The same through a stream over that file, which may hold the header already.
ConversionOutcome RepairInPlace(const std::filesystem::path& path, RegularFile& file,
                                FileStream& in, const RepairOptions& options = {});

}  // namespace dsf
