// The one conversion run every front end drives: it plans and carries out each kind of run
// (copies or in place; tail, padding-only or restore; file by file or album by album) with
// every rule that guards the user's files, and tells a sink what became of each, in run order,
// as facts. Front ends turn their options into a RunRequest and word the events.
#pragma once

#include "run_events.h"
#include "run_request.h"

namespace hushtail::engine {

// Carries out the run on the calling thread, which every event is told on; returns once the
// run has ended (RunEnded told) or was stopped.
void RunConversion(const RunRequest& request, RunSink& sink);

// The verdict on one file's conversion or repair, as a run of that request counts it.
Verdict VerdictOf(const dsf::ConversionOutcome& outcome, const RunRequest& request);

}  // namespace hushtail::engine
