// The steps by which a change on the disk becomes durable, in the order they are taken, for a
// test to watch: a file's data synced, a folder's names synced, a name given to a file. A join
// is crash-safe only when each comes before the next (the journal's bytes synced before it
// takes its name, that name synced before a track is replaced), and nothing else shows it
// short of a power cut.
#pragma once

#include <filesystem>
#include <functional>

namespace dsf {

enum class DurableStep {
    kFileSynced,    // path: the file
    kFolderSynced,  // path: the folder
    kRenamed,       // path: the name the file had
    kLinked,        // path: the file that took a second name
};

using DurableStepObserver = std::function<void(DurableStep step, const std::filesystem::path&)>;

// Watches the steps taken on this thread until it is called again (with nullptr to stop).
void ObserveDurableSteps(DurableStepObserver observer);

// Tells the watcher of this thread, if any, of a step taken.
void ReportDurableStep(DurableStep step, const std::filesystem::path& path);

}  // namespace dsf
