#include "id3_tag_writer.h"

#include <cstdint>

namespace dsf {
namespace {

// Seven bits a byte, so that no size byte reads as a frame sync.
void PutSynchsafe(std::string& out, std::uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7) {
        out.push_back(static_cast<char>((value >> shift) & 0x7F));
    }
}

constexpr char kUtf8Encoding = 3;

}  // namespace

std::string BuildId3TextTag(const std::vector<Id3TextFrame>& frames) {
    if (frames.empty()) {
        return {};
    }
    std::string body;
    for (const Id3TextFrame& frame : frames) {
        body += frame.id.substr(0, 4);
        PutSynchsafe(body, static_cast<std::uint32_t>(frame.text.size() + 1));
        body.append(2, '\0');  // no frame flags
        body.push_back(kUtf8Encoding);
        body += frame.text;
    }
    std::string tag = "ID3";
    tag.push_back(4);  // version 2.4.0
    tag.push_back(0);
    tag.push_back(0);  // no tag flags
    PutSynchsafe(tag, static_cast<std::uint32_t>(body.size()));
    return tag + body;
}

}  // namespace dsf
