#include "run_report.h"

#include "file_list.h"
#include "system_error_text.h"

namespace hushtail {
namespace {

namespace fs = std::filesystem;

std::string FileNameText(const fs::path& path) {
    return ShownPath(path.filename());
}

std::string ErrorText(const std::error_code& error) {
    return ValidUtf8(SystemErrorText(error));
}

// A join that stopped names the track at fault, or the journal; one that could not put every
// track back says that the next join ends it.
std::string StoppedReason(const engine::AlbumNotJoinedEvent& event) {
    if (event.undoError) {
        return texts::JoinNotUndoneText(ErrorText(event.undoError));
    }
    if (!event.stoppedAtJournal) {
        return texts::StoppedJoinText(FileNameText(event.stoppedAt));
    }
    const std::error_code error =
        event.stoppedBy != nullptr ? event.stoppedBy->error : std::error_code();
    return texts::JournalUnwrittenText(FileNameText(event.stoppedAt), ErrorText(error));
}

std::string ReasonOf(const engine::AlbumNotJoinedEvent& event) {
    if (event.interrupted != nullptr) {
        return texts::InterruptedJoinText(*event.interrupted, ErrorText(event.interrupted->error));
    }
    if (event.stopped) {
        return StoppedReason(event);
    }
    // A folder that could not be held or listed is named as the folder, not by its own name.
    const std::string fileName =
        event.causedBy == event.folder ? std::string() : FileNameText(event.causedBy);
    return event.cause ? texts::NotJoinedText(*event.cause, fileName)
                       : texts::AlbumUnreadText(fileName, ErrorText(event.error));
}

}  // namespace

texts::UnjoinedAlbum UnjoinedAlbumOf(const engine::AlbumNotJoinedEvent& event) {
    return {ShownPath(event.folder), ValidUtf8(ReasonOf(event))};
}

}  // namespace hushtail
