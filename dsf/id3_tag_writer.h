// A small ID3v2.4 tag of text frames, written without a tag library (none serves the Windows
// build): what a DSF made from a DFF carries when the DFF has no tag of its own.
#pragma once

#include <string>
#include <vector>

namespace dsf {

struct Id3TextFrame {
    std::string id;    // four characters: "TIT2", "TPE1", "TALB", "TRCK"
    std::string text;  // UTF-8
};

// The tag: a 10-byte ID3v2.4 header and the frames in the order given, each UTF-8 encoded,
// every size synchsafe, no padding. Empty for no frames: a DSF then has no metadata chunk.
std::string BuildId3TextTag(const std::vector<Id3TextFrame>& frames);

}  // namespace dsf
