/*
 * Chooses a failure's path by stage first, then cause.
 */
#include "conversion_outcome.h"

namespace dsf {

std::filesystem::path ConversionOutcome::Subject() const {
    if (stage == FailureStage::kReadingSource) {
        return source;
    }
    // For output a/b.dsf, kOutputFolder gives a.
    return cause == FailureCause::kOutputFolder ? output.parent_path() : output;
}

}  // namespace dsf
