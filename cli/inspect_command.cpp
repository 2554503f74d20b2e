/*
 * Inspects each candidate found under the given paths, hands the result to a text or JSON report,
 * and lets a single refusal decide the exit status.
 */
#include "inspect_command.h"

#include <memory>
#include <stop_token>

#include "candidates.h"
#include "exit_codes.h"
#include "output_streams.h"
#include "report.h"
#include "run_search.h"

namespace hushtail {

int RunInspect(const InspectOptions& options) {
    bool allAccepted = true;
    // Declared before the report, because the JSON form keeps a reference to it and must be
    // destroyed first.
    ProgressLine progress;
    const std::unique_ptr<Report> report =
        options.json ? JsonReport(progress) : TextReport(progress);
    // Once an output fails, the rest of the report could not be read: nothing more is
    // inspected.
    std::stop_source stop;
    const std::vector<engine::RunItem> items = RunItemsOf(options.paths);
    engine::ForEachCandidate(
        items, true,
        [&](const engine::Candidate& candidate) {
            const dsf::Inspection& inspection = candidate.inspection;
            if (!inspection.IsAccepted()) {
                allAccepted = false;
                ReportRefusal(inspection);
            }
            // Refused candidates go to the report too: in JSON they become objects with "accepted"
            // false and a reason.
            report->Inspected(inspection);
            if (OutputFailed()) {
                stop.request_stop();
            }
        },
        stop.get_token());
    // Needed even after an early stop or with no candidates: the JSON form closes its array here,
    // writing [] if it holds no object.
    report->EndOfInspection();
    return allAccepted ? kExitSuccess : kExitIncomplete;
}

}  // namespace hushtail
