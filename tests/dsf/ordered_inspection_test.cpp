// Inspections several at a time: results in the order of the files, each the same as a lone
// inspection gives, delivered on the calling thread.
#include "ordered_inspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "dsf_writer.h"

namespace {

namespace fs = std::filesystem;

// Names the paths one by one, as a folder search does.
dsf::FindPaths FindingEach(std::vector<fs::path> paths) {
    return [paths = std::move(paths)](const std::function<void(fs::path)>& found) {
        for (const fs::path& path : paths) {
            found(path);
        }
    };
}

TEST(OrderedInspectionTest, ResultsComeInTheOrderOfTheFilesWhateverEachCosts) {
    dsftest::TempDir dir;
    std::vector<fs::path> paths;
    for (int i = 0; i < 300; ++i) {
        const fs::path path = dir / (std::to_string(i) + (i % 7 == 3 ? ".txt" : ".dsf"));
        // Sizes and kinds vary, so that inspections finish out of order: accepted files of
        // several lengths, wrong extensions, a missing file, a truncated one.
        if (i % 11 != 5) {
            dsftest::Bytes bytes = dsftest::BuildDsf(
                dsftest::SampleData(1000 + static_cast<std::size_t>(i % 5) * 40000, i % 3));
            if (i % 13 == 4) {
                bytes.resize(bytes.size() / 2);
            }
            dsftest::WriteFile(path, bytes);
        }
        paths.push_back(path);
    }
    std::vector<dsf::Inspection> delivered;
    const std::thread::id caller = std::this_thread::get_id();
    bool onCaller = true;
    dsf::InspectInOrder(FindingEach(paths), [&](const dsf::Inspection& inspection) {
        onCaller = onCaller && std::this_thread::get_id() == caller;
        delivered.push_back(inspection);
    });

    EXPECT_TRUE(onCaller);
    ASSERT_EQ(delivered.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const dsf::Inspection alone = dsf::InspectDsf(paths[i]);
        EXPECT_EQ(delivered[i].path, paths[i]);
        EXPECT_EQ(delivered[i].rejection, alone.rejection) << i;
        EXPECT_EQ(delivered[i].zeroFill, alone.zeroFill) << i;
        EXPECT_EQ(delivered[i].sampleRate, alone.sampleRate) << i;
    }
}

// Far more candidates than may be inspected ahead of a slow receiver, in the background:
// the inspectors wait for the delivery and still hand over every one, in order.
TEST(OrderedInspectionTest, ASlowReceiverHoldsTheInspectionsBackWithoutLosingAny) {
    dsftest::TempDir dir;
    std::vector<fs::path> paths;
    for (int i = 0; i < 3000; ++i) {
        paths.push_back(dir / (std::to_string(i) + ".dsf"));  // none there: quick to inspect
    }
    std::size_t next = 0;
    bool inOrder = true;
    dsf::InspectInOrder(FindingEach(paths),
                        [&](const dsf::Inspection& inspection) {
                            inOrder = inOrder && inspection.path == paths[next++];
                            if (next % 500 == 0) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            }
                        },
                        {.parallel = 8, .stop = {}, .background = true});
    EXPECT_EQ(next, paths.size());
    EXPECT_TRUE(inOrder);
}

// A search far quicker than the delivery: it waits too, so that a large tree's paths do not
// all wait in memory, and every path is still delivered once the receiver goes on.
TEST(OrderedInspectionTest, ASlowReceiverHoldsTheSearchBackToo) {
    dsftest::TempDir dir;
    constexpr int kTreeSize = 20000;
    std::atomic<int> named = 0;
    int namedWhileHeld = 0;
    int delivered = 0;
    dsf::InspectInOrder(
        [&](const std::function<void(fs::path)>& found) {
            for (int i = 0; i < kTreeSize; ++i) {
                ++named;
                found(dir / (std::to_string(i) + ".dsf"));  // none there: quick to inspect
            }
        },
        [&](const dsf::Inspection&) {
            if (delivered++ == 0) {
                // Held at the first delivery until the search stands still.
                int before = -1;
                for (int i = 0; i < 500 && named != before; ++i) {
                    before = named;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                namedWhileHeld = named;
            }
        },
        {.parallel = 4, .stop = {}, .background = false});
    EXPECT_LT(namedWhileHeld, kTreeSize / 4);
    EXPECT_EQ(delivered, kTreeSize);
}

// Holds the inspections that reach it until as many are held as may be in flight at once,
// and counts them: never more than that, and the gate opens only once that many are held.
class Gate {
  public:
    explicit Gate(int opensAt) : opensAt_(opensAt) {}

    void PassThrough() {
        std::unique_lock lock(mutex_);
        mostHeld_ = std::max(mostHeld_, ++held_);
        if (held_ == opensAt_) {
            openedByCount_ = true;
            open_ = true;
            opened_.notify_all();
        }
        // The bound serves only an inspector that never comes, so that the test fails rather
        // than hangs; with every inspector running, the count opens the gate.
        if (!opened_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; })) {
            open_ = true;
            opened_.notify_all();
        }
        --held_;
    }
    bool OpenedByCount() {
        const std::lock_guard lock(mutex_);
        return openedByCount_;
    }
    int MostHeld() {
        const std::lock_guard lock(mutex_);
        return mostHeld_;
    }

  private:
    const int opensAt_;
    std::mutex mutex_;
    std::condition_variable opened_;
    int held_ = 0;
    int mostHeld_ = 0;
    bool open_ = false;
    bool openedByCount_ = false;
};

// Reads that wait on the disk, as from a cold cache or a network share: once that is seen,
// every inspection the options allow runs at once, whatever the number of processors, and
// never more. The first inspections each take a millisecond at least, which is seen as a wait
// on the disk; the ones after them are held at a gate until all that may be in flight are
// there, so what is counted is what the scheduling allows, not what a moment happened to
// show.
TEST(OrderedInspectionTest, InspectionsThatWaitOnTheDiskRunAllAtOnce) {
    constexpr unsigned kParallel = 16;
    // So many that some inspector has done 8 slow ones in a row, and asked for the rest to
    // start, before the first gated path is taken up.
    constexpr int kSlow = 16 * kParallel;
    constexpr int kGated = 4 * kParallel;
    std::vector<fs::path> paths;
    for (int i = 0; i < kSlow + kGated; ++i) {
        paths.push_back(std::to_string(i) + ".dsf");
    }
    Gate gate(kParallel);
    std::atomic<int> inFlight = 0;
    std::atomic<int> mostInFlight = 0;
    const dsf::InspectOne waitingOnTheDisk = [&](fs::path path, std::stop_token, bool) {
        const int now = ++inFlight;
        int most = mostInFlight;
        while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {
        }
        if (std::stoi(path.stem().string()) < kSlow) {
            // A sleep lasts at least this long, however the threads are scheduled.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            gate.PassThrough();
        }
        --inFlight;
        dsf::Inspection inspection;
        inspection.path = std::move(path);
        return inspection;
    };
    std::size_t next = 0;
    bool inOrder = true;
    dsf::InspectInOrder(
        FindingEach(paths),
        [&](const dsf::Inspection& inspection) {
            inOrder = inOrder && inspection.path == paths[next++];
        },
        {.parallel = kParallel, .stop = {}}, waitingOnTheDisk);
    EXPECT_EQ(next, paths.size());
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(gate.OpenedByCount()) << "no more than " << gate.MostHeld() << " at once";
    EXPECT_EQ(gate.MostHeld(), static_cast<int>(kParallel));
    EXPECT_LE(mostInFlight, static_cast<int>(kParallel));
}

TEST(OrderedInspectionTest, NoPathsDeliverNothing) {
    int calls = 0;
    dsf::InspectInOrder(FindingEach({}), [&](const dsf::Inspection&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(OrderedInspectionTest, AStopEndsTheDeliveryAndTheSearchWithoutInspectingTheRest) {
    dsftest::TempDir dir;
    const fs::path track = dir / "a.dsf";
    dsftest::WriteFile(track, dsftest::BuildDsf(dsftest::SampleData(1000, 0)));
    std::stop_source stop;
    int named = 0;
    int delivered = 0;
    // The search would name a million files; the stop after the third delivery ends it.
    dsf::InspectInOrder(
        [&](const std::function<void(fs::path)>& found) {
            for (int i = 0; i < 1000000 && !stop.stop_requested(); ++i) {
                ++named;
                found(track);
            }
        },
        [&](const dsf::Inspection& inspection) {
            EXPECT_TRUE(inspection.IsAccepted());
            if (++delivered == 3) {
                stop.request_stop();
            }
        },
        {.parallel = 4, .stop = stop.get_token()});
    EXPECT_EQ(delivered, 3);
    EXPECT_LT(named, 1000000);
}

// With one inspection at a time the calling thread inspects a run of paths, longer each
// time, and then delivers the run's results together. A stop in the middle of either ends it
// there: no inspection starts after it, and nothing more is delivered.
TEST(OrderedInspectionTest, AStopInTheMiddleOfARunEndsItThere) {
    struct Case {
        const char* name;
        std::size_t stopAtDelivery;    // or 0
        std::size_t stopAtInspection;  // or 0
        std::size_t mostDelivered;
    };
    const Case cases[] = {
        {"asked by the receiver", 6, 0, 6},
        {"asked during an inspection", 0, 10, 9},
    };
    std::vector<fs::path> paths;
    for (int i = 0; i < 200; ++i) {
        paths.push_back(std::to_string(i) + ".dsf");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        std::size_t started = 0;
        std::size_t startedAfterTheStop = 0;
        std::vector<fs::path> delivered;
        dsf::InspectInOrder(
            FindingEach(paths),
            [&](const dsf::Inspection& inspection) {
                delivered.push_back(inspection.path);
                if (delivered.size() == c.stopAtDelivery) {
                    stop.request_stop();
                }
            },
            {.parallel = 1, .stop = stop.get_token()},
            [&](fs::path path, std::stop_token, bool) {
                startedAfterTheStop += stop.stop_requested() ? 1 : 0;
                if (++started == c.stopAtInspection) {
                    stop.request_stop();
                }
                dsf::Inspection inspection;
                inspection.path = std::move(path);
                return inspection;
            });
        EXPECT_EQ(startedAfterTheStop, 0u);
        EXPECT_LE(delivered.size(), c.mostDelivered);
        if (c.stopAtDelivery > 0) {
            EXPECT_EQ(delivered.size(), c.stopAtDelivery);
        }
        for (std::size_t i = 0; i < delivered.size(); ++i) {
            EXPECT_EQ(delivered[i], paths[i]) << i;
        }
    }
}

// Paths go to the inspectors a few dozen at a time, but a search about to wait on the disk
// says so first: what it named before is inspected and delivered while it waits, though far
// fewer than a run. Here the search waits for those very deliveries; the bound only makes the
// test fail rather than hang when they never come.
TEST(OrderedInspectionTest, WhatASearchNamedBeforeItWaitsIsDeliveredWhileItWaits) {
    std::mutex mutex;
    std::condition_variable deliveredMore;
    std::vector<fs::path> delivered;
    std::vector<std::size_t> deliveredWhileWaiting;
    const auto waitFor = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        deliveredMore.wait_for(lock, std::chrono::seconds(60),
                               [&] { return delivered.size() >= count; });
        deliveredWhileWaiting.push_back(delivered.size());
    };
    dsf::InspectInOrder(
        [&](const std::function<void(dsf::FoundPath)>& found) {
            for (int folder = 0; folder < 3; ++folder) {
                for (int track = 0; track < 3; ++track) {
                    found(fs::path(std::to_string(folder)) / (std::to_string(track) + ".dsf"));
                }
                dsf::SearchWillWait();
                waitFor(3 * static_cast<std::size_t>(folder + 1));
            }
        },
        [&](const dsf::Inspection& inspection) {
            const std::lock_guard lock(mutex);
            delivered.push_back(inspection.path);
            deliveredMore.notify_all();
        },
        {.parallel = 4},
        [](fs::path path, std::stop_token, bool) {
            dsf::Inspection inspection;
            inspection.path = std::move(path);
            return inspection;
        });
    EXPECT_EQ(deliveredWhileWaiting, (std::vector<std::size_t>{3, 6, 9}));
    ASSERT_EQ(delivered.size(), 9u);
    EXPECT_EQ(delivered.front(), fs::path("0") / "0.dsf");
    EXPECT_EQ(delivered.back(), fs::path("2") / "2.dsf");
}

// A repair in place runs inside its inspection: once a run is told to finish, whatever was
// started must still reach the report, in order, and nothing more may start.
TEST(OrderedInspectionTest, AFinishDeliversEveryInspectionStartedAndStartsNoMore) {
    std::vector<fs::path> paths;
    for (int i = 0; i < 2000; ++i) {
        paths.push_back(std::to_string(i) + ".dsf");
    }
    std::stop_source finish;
    std::atomic<int> started = 0;
    // Uneven costs, so that later inspections finish before earlier ones and wait to be
    // delivered when the finish comes.
    const dsf::InspectOne slowly = [&](fs::path path, std::stop_token, bool) {
        ++started;
        const int number = std::stoi(path.stem().string());
        std::this_thread::sleep_for(std::chrono::microseconds(number % 4 == 0 ? 3000 : 200));
        dsf::Inspection inspection;
        inspection.path = std::move(path);
        return inspection;
    };
    std::vector<fs::path> delivered;
    dsf::InspectInOrder(
        [&](const std::function<void(fs::path)>& found) {
            for (const fs::path& path : paths) {
                if (finish.stop_requested()) {
                    return;
                }
                found(path);
            }
        },
        [&](const dsf::Inspection& inspection) {
            delivered.push_back(inspection.path);
            if (delivered.size() == 5) {
                finish.request_stop();
            }
        },
        {.parallel = 8, .stop = {}, .finish = finish.get_token()}, slowly);

    EXPECT_GE(delivered.size(), 5u);
    EXPECT_LT(delivered.size(), paths.size());
    EXPECT_EQ(static_cast<int>(delivered.size()), started.load());
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i], paths[i]) << i;
    }
}

// A file named *.dsf without chunks is searched to its end, which for a disk image takes
// minutes; a stop must end that reading too, not wait for it.
TEST(OrderedInspectionTest, AStopEndsTheReadingOfALongFileWithoutChunks) {
    dsftest::TempDir dir;
    const fs::path image = dir / "image.dsf";
    dsftest::WriteFile(image, {});
    std::error_code error;
    // Sparse where the file system allows: 64 GiB of zeros that take no room.
    fs::resize_file(image, std::uintmax_t{64} << 30, error);
    if (error) {
        GTEST_SKIP() << "no sparse file here: " << error.message();
    }
    std::stop_source stop;
    int delivered = 0;
    const auto start = std::chrono::steady_clock::now();
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    dsf::InspectInOrder(FindingEach({image}), [&](const dsf::Inspection&) { ++delivered; },
                        {.parallel = 4, .stop = stop.get_token()});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(delivered, 0);
    // Reading the whole file takes far longer than this on any machine.
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(OrderedInspectionTest, AStopBeforeTheStartDeliversNothing) {
    std::stop_source stop;
    stop.request_stop();
    int delivered = 0;
    dsf::InspectInOrder(FindingEach({"a.dsf", "b.dsf"}),
                        [&](const dsf::Inspection&) { ++delivered; },
                        {.parallel = 4, .stop = stop.get_token()});
    EXPECT_EQ(delivered, 0);
}

// A folder the search could not enter is nothing to inspect (a repair would try to open it
// for writing): it comes in its turn as refused, with the system's reason, among files whose
// inspections finish out of order.
TEST(OrderedInspectionTest, AnUnsearchedFolderComesInItsTurnUninspected) {
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    std::vector<dsf::FoundPath> found;
    for (int i = 0; i < 40; ++i) {
        found.emplace_back(std::to_string(i) + ".dsf");
        if (i % 10 == 4) {
            found.emplace_back(fs::path("locked") / std::to_string(i), denied);
        }
    }
    std::atomic<int> inspectedFolders = 0;
    std::vector<dsf::Inspection> delivered;
    dsf::InspectInOrder(
        [&](const std::function<void(dsf::FoundPath)>& name) {
            for (const dsf::FoundPath& item : found) {
                name(item);
            }
        },
        [&](const dsf::Inspection& inspection) { delivered.push_back(inspection); },
        {.parallel = 4},
        [&](fs::path path, std::stop_token, bool) {
            if (path.parent_path() == "locked") {
                ++inspectedFolders;
            } else {
                // The later files take less time, so that they are done first.
                std::this_thread::sleep_for(
                    std::chrono::microseconds(50 * (40 - std::stoi(path.stem().string()))));
            }
            dsf::Inspection inspection;
            inspection.path = std::move(path);
            return inspection;
        });

    EXPECT_EQ(inspectedFolders, 0);
    ASSERT_EQ(delivered.size(), found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(found[i].path.string());
        EXPECT_EQ(delivered[i].path, found[i].path);
        if (found[i].unsearched) {
            EXPECT_EQ(delivered[i].rejection, dsf::RejectReason::kFolderUnsearched);
            EXPECT_EQ(delivered[i].error, denied);
        } else {
            EXPECT_TRUE(delivered[i].IsAccepted());
        }
    }
}

}  // namespace
