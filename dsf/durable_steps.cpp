#include "durable_steps.h"

#include <utility>

namespace dsf {
namespace {

// One a thread, so that tests running side by side see only their own steps.
thread_local DurableStepObserver observer;

}  // namespace

void ObserveDurableSteps(DurableStepObserver newObserver) {
    observer = std::move(newObserver);
}

void ReportDurableStep(DurableStep step, const std::filesystem::path& path) {
    if (observer) {
        observer(step, path);
    }
}

}  // namespace dsf
