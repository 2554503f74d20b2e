// What a window's run says at its end of each album it did not join, in the windows' words,
// from the run engine's facts.
#pragma once

#include "run_events.h"
#include "window_texts.h"

namespace hushtail {

// The album's folder and why it was not joined: the plan's cause with the file it is about
// (not the folder's own name), the read that failed, a join cut short before that could not
// be finished, or a join that stopped.
texts::UnjoinedAlbum UnjoinedAlbumOf(const engine::AlbumNotJoinedEvent& event);

}  // namespace hushtail
