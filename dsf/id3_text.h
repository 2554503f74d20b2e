// The album title and track number an ID3v2.3 or 2.4 tag holds, read without a tag library
// (none serves the Windows build): what tells whether a folder's tracks are one album, in the
// order their numbers give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dsf {

struct Id3TextFrames {
    std::optional<int> majorVersion;         // 3 or 4: the bytes begin with such a tag's header
    std::optional<std::string> album;        // TALB, as UTF-8
    std::optional<std::string> trackNumber;  // TRCK, as UTF-8, whole ("3/12")

    bool operator==(const Id3TextFrames&) const = default;
};

// The text frames of the ID3v2 tag at the start of tag, which holds the tag's bytes, possibly
// followed by others that are never read. Nothing found (all empty) for bytes that are not an
// ID3v2.3 or 2.4 tag or that end within its 10-byte header. The frames are read in order up to
// the padding, the end of the tag or the end of the bytes, whichever comes first; a frame cut
// short there, or malformed, ends the reading, and the frames before it stand. A frame whose
// text cannot be read (compressed, encrypted, of an unknown text encoding, without even the
// encoding byte) counts as absent, so a later frame of the same kind may stand in for it; of two
// readable ones the first wins. The first string of a frame is taken; text that is not valid in its
// encoding has U+FFFD in place of the faulty code units, so the results are always valid UTF-8 and
// hold no NUL. Throws only when memory runs out.
Id3TextFrames ReadId3TextFrames(std::string_view tag);

// The number before any '/' of a TRCK text ("03/12" gives 3), or nothing when that part is not
// a plain decimal number of ASCII digits, blanks (spaces, tabs) around it allowed, that fits
// in 32 bits.
std::optional<std::uint32_t> TrackNumberOf(std::string_view trackText);

}  // namespace dsf
