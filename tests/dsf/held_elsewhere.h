// A folder held as another join holds it: from a thread of its own, since on Windows the
// thread that holds the folder's lock could take it again.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>

#include "folder_lock.h"

namespace dsftest {

// Another run's hold of a folder, on a thread of its own until destroyed: on Windows a hold is
// its thread's, and one taken on the test's own thread would not keep the join out.
class HeldElsewhere {
  public:
    explicit HeldElsewhere(const std::filesystem::path& folder)
        : holder_([this, folder] {
              dsf::FolderLock lock;
              held_.set_value(lock.Hold(folder, std::chrono::milliseconds(0)));
              release_.get_future().wait();
          }) {}
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    ~HeldElsewhere() {
        release_.set_value();
        holder_.join();
    }
    std::error_code Held() { return held_.get_future().get(); }

  private:
    std::promise<std::error_code> held_;
    std::promise<void> release_;
    std::thread holder_;
};

}  // namespace dsftest
