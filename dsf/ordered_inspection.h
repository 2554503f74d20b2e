// Inspecting many files several at a time, with the results in the order of the files.
// Reading a candidate's header costs little but the disk's latency, most of all on a NAS or
// from a cold cache; several reads in flight hide most of it.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "dsf_inspect.h"

namespace dsf {

// How many inspections are in flight at once by default.
inline constexpr unsigned kParallelInspections = 16;

// Inspects every path, up to parallel at a time, and hands each inspection to deliver on
// the calling thread, in the order of paths, as soon as it and all before it are done.
void InspectInOrder(const std::vector<std::filesystem::path>& paths,
                    const std::function<void(const Inspection&)>& deliver,
                    unsigned parallel = kParallelInspections);

// The same for paths that find names one by one, on a thread of its own: inspections start
// while it is still searching (listing folders waits on the disk as reading files does).
void InspectInOrder(
    const std::function<void(const std::function<void(std::filesystem::path)>&)>& find,
    const std::function<void(const Inspection&)>& deliver,
    unsigned parallel = kParallelInspections);

}  // namespace dsf
