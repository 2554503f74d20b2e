// Takes in a folder tree as the windows and the command-line tool do, with a given number of
// inspections in flight, and prints how many files it found and how long it took:
//   intake_bench FOLDER PARALLEL
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "intake.h"

namespace {

// Counts what the intake hands over, and keeps nothing.
class CountingList : public dsf::IntakeList {
  public:
    bool ContainsPath(const std::string&) const override { return false; }
    void Append(const dsf::Inspection&) override { ++accepted; }
    void Refuse(const dsf::Inspection&) override { ++refused; }
    long accepted = 0;
    long refused = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: intake_bench FOLDER PARALLEL\n";
        return 2;
    }
    CountingList list;
    dsf::FileIntake intake(list, static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    const auto start = std::chrono::steady_clock::now();
    intake.AddItem(dsf::FullPathOf(dsf::PathFromText(argv[1])));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << list.accepted << " accepted, " << list.refused << " refused in " << took.count()
              << " s\n";
    return list.accepted > 0 ? 0 : 1;
}
