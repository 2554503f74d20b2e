// The command line's arguments as a run's items, and the line that tells of a candidate the
// intake refused.
#pragma once

#include <string>
#include <vector>

#include "dsf_inspect.h"
#include "run_request.h"

namespace hushtail {

// Each argument as an item to search, tagged with its place among the arguments.
std::vector<engine::RunItem> RunItemsOf(const std::vector<std::string>& arguments);

// The line that says why a candidate was refused, on standard error.
void ReportRefusal(const dsf::Inspection& inspection);

}  // namespace hushtail
