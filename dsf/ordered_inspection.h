// Inspecting many files several at a time, with the results in the order of the files.
// Reading a candidate's header costs little but the disk's latency, most of all on a NAS or
// from a cold cache; several reads in flight hide most of it.
#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <system_error>
#include <utility>

#include "dsf_inspect.h"

namespace dsf {

// How many inspections are in flight at once by default.
inline constexpr unsigned kParallelInspections = 16;

// What a search names: a candidate file to inspect, or a folder it could not search, which
// is delivered in its turn, uninspected, as refused (RejectReason::kFolderUnsearched).
struct FoundPath {
    // A candidate; implicit, since that is what a search names nearly always.
    FoundPath(std::filesystem::path candidate) : path(std::move(candidate)) {}
    FoundPath(std::filesystem::path folder, std::error_code whyUnsearched)
        : path(std::move(folder)), unsearched(true), error(whyUnsearched) {}

    std::filesystem::path path;
    bool unsearched = false;
    std::error_code error;  // why the folder could not be searched
};

// Names what it finds one by one, through the function it is given.
using FindPaths = std::function<void(const std::function<void(FoundPath)>&)>;

struct InspectionOptions {
    // How many inspections may be in flight at once. As many as there are processors run
    // at first, the calling thread's among them; the rest start once the reads are seen to
    // wait on the disk or the network, where more reads at once hide the latency.
    unsigned parallel = kParallelInspections;
    // Once requested, no inspection starts and nothing more is delivered.
    std::stop_token stop = {};
    // Once requested, no further path is taken up and the paths still found are dropped,
    // but every path already taken up is inspected and delivered in its turn: what an
    // inspection does to a file (a repair in place) is then always reported, and what is
    // delivered is every path found up to some point. From the page cache a thread takes up
    // a few dozen paths at once; once reads wait on the disk, one at a time. The search is
    // the caller's to end, with the same token.
    std::stop_token finish = {};
    // The threads give way to the process's others, as work behind a window should: the
    // window's thread gets the processor first whenever it needs it.
    bool background = false;
    // Each accepted file's padding is diagnosed too (InspectDsf).
    bool diagnose = true;
    // DFF files are inspected as DFF files (InspectCandidate); without it, as DSF's rules
    // judge them.
    bool dff = false;
};

// Inspects every candidate that find names, several at a time, and hands each inspection to
// deliver on the calling thread, in the order found, as soon as it and all before it are
// done. find runs on a thread of its own, so inspections start while it is still searching
// (listing folders waits on the disk as reading files does); it should end soon once a stop
// is requested. Inspections run at most a bounded number ahead of the delivery, so a slow
// receiver holds back the reading instead of gathering results in memory.
// The paths found go to the inspectors a few dozen at a time, and the results to the
// delivery as many as are done, so that from the page cache the threads wake one another
// once for many files rather than for each; a search should call SearchWillWait before it
// waits, so that what it found before goes to the inspectors without waiting for more.
void InspectInOrder(const FindPaths& find, const std::function<void(const Inspection&)>& deliver,
                    const InspectionOptions& options = {});

// The same with another inspection in InspectDsf's place, for tests of the scheduling.
using InspectOne = std::function<Inspection(std::filesystem::path, std::stop_token, bool diagnose)>;
void InspectInOrder(const FindPaths& find, const std::function<void(const Inspection&)>& deliver,
                    const InspectionOptions& options, const InspectOne& inspectOne);

// Said by a search that InspectInOrder runs, before it does what may wait on the disk or the
// network (listing a folder): the paths it named so far are handed over at once. Called
// anywhere else, it does nothing.
void SearchWillWait();

// Lowers the calling thread's priority below the process's usual one.
void GiveWayToOtherThreads();

}  // namespace dsf
