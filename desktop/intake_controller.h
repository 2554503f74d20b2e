// What a main window does with dropped and named items, the same in every window: they are
// searched and inspected on threads of their own while the window goes on answering, and
// their rows come in the order of the drop, a few hundred at a time, on the window's ticks.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_list.h"
#include "ordered_inspection.h"
#include "window_texts.h"

namespace hushtail {

class IntakeController {
  public:
    // What the controller asks of its window, always on the UI thread.
    class Window {
      public:
        virtual ~Window() = default;
        // The intake window shown and the run buttons off (IsTakingIn is true by now); from
        // now until EndIntake the window calls OnTick every kTickInterval.
        virtual void BeginIntake() = 0;
        // The candidate taken in last (UTF-8) and how many were taken in since BeginIntake.
        virtual void ShowIntake(const std::string& path, int found) = 0;
        // The intake window hidden, the run buttons on again, and no more ticks.
        virtual void EndIntake() = 0;
        // The refusals of one drop, and the folders it could not search, at its end (UTF-8).
        virtual void Inform(const std::string& text, const std::string& caption) = 0;
    };

    // Often enough for rows to come in smoothly; a tick's work stays a few milliseconds.
    static constexpr std::chrono::milliseconds kTickInterval{15};
    static constexpr std::size_t kRowsPerTick = 500;
    // The intake window's texts change at most this often: no one reads faster, and each
    // change draws them again.
    static constexpr std::chrono::milliseconds kShowInterval{100};

    IntakeController(FileList& list, Window& window,
                     unsigned parallelInspections = dsf::kParallelInspections);
    // Stops the intake and waits for the inspections in hand.
    ~IntakeController();

    // A drop, or the items named at start, in order: taken in after whatever is still being
    // taken in. Relative paths are made full; a drop of nothing is nothing.
    void Add(const std::vector<std::filesystem::path>& items);
    // The window's tick: takes in what has been inspected since the last one.
    void OnTick();
    // "中止": nothing more is taken in, of this drop or of those waiting after it. The
    // refusals met so far are still reported.
    void Stop();
    // The window is closing: the intake ends as with Stop, and its refusals go unreported.
    void Abandon();
    bool IsTakingIn() const { return current_ != nullptr; }

  private:
    class Drop;
    void StartNext();
    void TakeIn(const std::vector<dsf::Inspection>& inspections);
    // A refused file, or a folder that could not be searched, for the message at the drop's
    // end.
    void NoteRefusal(const dsf::Inspection& inspection);
    // The candidate taken in last and the count, when due; at a drop's end, always.
    void ShowProgress(bool dropDone);
    void EndDrop();

    FileList& list_;
    Window& window_;
    const unsigned parallelInspections_;
    std::deque<std::vector<std::filesystem::path>> waiting_;
    std::unique_ptr<Drop> current_;
    texts::DropRefusals refusals_;
    int found_ = 0;
    // The candidate taken in last, until the window is shown it.
    std::optional<std::filesystem::path> unshown_;
    std::chrono::steady_clock::time_point nextShowAt_;
    // A tick may open a message box, whose own event loop ticks again; that tick waits.
    bool inTick_ = false;
};

}  // namespace hushtail
