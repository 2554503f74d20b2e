#include "window_messages.h"

#include "intake.h"
#include "tail_silencer.h"
#include "translation.h"

namespace hushtail {
namespace {

// A phrase of the library and what the tool says in its place, with %s for the path.
struct Phrase {
    std::string_view window;
    const char* text;
};

}  // namespace

std::string MessageInUserLanguage(std::string_view windowMessage) {
    // No phrase ends another, so a message ends in one of them at most.
    const Phrase phrases[] = {
        {dsf::kNotDsfMessage, Tr("%s is not a DSF file")},
        {dsf::kCopyFailed, Tr("%s could not be read")},
        {dsf::kWriteFailed, Tr("%s could not be written")},
        {dsf::kSameOutputInRun, Tr("%s has already been made from another file in this run")},
        {dsf::kOverwriteQuestion, Tr("%s already exists. Replace it?")},
        {dsf::kFolderUnsearchedMessage, Tr("%s could not be searched")},
    };
    for (const Phrase& phrase : phrases) {
        if (windowMessage.ends_with(phrase.window)) {
            const std::string_view path =
                windowMessage.substr(0, windowMessage.size() - phrase.window.size());
            return Format(phrase.text, {path});
        }
    }
    return std::string(windowMessage);
}

std::string MessagesInUserLanguage(const std::vector<std::string>& windowMessages) {
    std::vector<std::string> messages;
    for (const std::string& message : windowMessages) {
        messages.push_back(MessageInUserLanguage(message));
    }
    return JoinedLines(messages);
}

std::string CaptionInUserLanguage(std::string_view windowCaption) {
    // The overwrite question is the only one the library asks.
    return windowCaption == dsf::kOverwriteCaption ? Tr("Confirm overwrite")
                                                   : std::string(windowCaption);
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        joined += (i == 0 ? "" : "\n") + lines[i];
    }
    return joined;
}

}  // namespace hushtail
