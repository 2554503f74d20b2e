// The golden matrix's fixture library and its records: one library of the cases a conversion
// run meets, written afresh for every run, the tree a run leaves listed with a hash of every
// file, and the golden files under tests/golden/ that a run's record is compared with (or
// rewritten to, with HUSHTAIL_UPDATE_GOLDENS=1). POSIX only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dsftest {

class DeepFolders;

// The library under root / "lib", made the same way byte for byte every time:
//   albumA/        01.dsf 02.dsf 03.dsf: joinable, ID3 tags with TALB and TRCK, audio that ends
//                  inside a block
//   albumB/        b1.dsf b2.dsf: joinable, no tags
//   partial/       p1.dsf p2.dsf p3.dsf: the run names p1 and p3 alone (an incomplete album)
//   refusing/      r1.dsf r2.dsf and r3.dsf, which is no DSF file (a .dsf name on garbage)
//   copies/        x.dsf and its earlier copy x_Hushtail.dsf beside it
//   interrupted/   i1.dsf i2.dsf i3.dsf whose join in place was killed (SIGKILL, in a child)
//                  once its first track was replaced: the journal and the rest as left
//   readonly/      ro.dsf, mode 0444
//   fifo/          pipe.dsf, a FIFO
//   unsearchable/  a chain of folders nested deeper than a path can name: no one, root
//                  included, can search it (chmod 000 does not stop root)
//   gone           a symbolic link to nothing, named as a folder
//   badheader/     hdr.dsf, whose total size and data chunk size are wrong
//   silent/        quiet.dsf, whose sample data holds no 0x00 at all: nothing to silence
//   twin/          01.dsf, whose copy takes the name of albumA/01.dsf's in one output folder
class GoldenLibrary {
  public:
    explicit GoldenLibrary(const std::filesystem::path& root);
    // Removes the chain of folders, which no full path reaches.
    ~GoldenLibrary();
    GoldenLibrary(const GoldenLibrary&) = delete;
    GoldenLibrary& operator=(const GoldenLibrary&) = delete;

    // What a run is given, in this order: folders, the two files of the incomplete album, the
    // dangling link.
    const std::vector<std::filesystem::path>& RunItems() const { return items_; }

  private:
    std::unique_ptr<DeepFolders> deep_;
    std::vector<std::filesystem::path> items_;
};

// Every entry under root, one line each, sorted by relative path: folders, files with their
// mode, size and FNV-1a 64 hash, links with their target, FIFOs. The chain too deep to name is
// named and not entered.
std::string TreeListing(const std::filesystem::path& root);

// The text with every occurrence of root's path made "<work>", and each run of the chain's
// folders (250 'd's each) made "<folders of 250 d>": how many of them come before a path is too
// long depends on how long root's path is. The rest is as it was.
std::string Normalized(std::string text, const std::filesystem::path& root);

// Compares record with the golden file tests/golden/relative; with HUSHTAIL_UPDATE_GOLDENS=1 in
// the environment, writes it there instead. Returns an empty text when they agree (or it was
// written), else what differs, for the test's failure.
std::string CheckGolden(const std::string& relative, const std::string& record);

}  // namespace dsftest
