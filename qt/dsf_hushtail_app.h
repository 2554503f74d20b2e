// The application object: starts the framework, runs the main window modally, and ends the
// program when it closes.
#pragma once

#include <filesystem>
#include <vector>

namespace hushtail::qt {

class CDSF_HushtailApp {
  public:
    // args are the paths to add to the list once the window is shown (as if dropped).
    explicit CDSF_HushtailApp(std::vector<std::filesystem::path> args);

    // Runs the program; the exit status of the process.
    int InitInstance();

  private:
    std::vector<std::filesystem::path> m_args;
};

// True when Qt can open a window here; false after saying why on standard error.
bool HasDisplay();

}  // namespace hushtail::qt
