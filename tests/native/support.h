#pragma once
#include <string>
#include <vector>

#include "uLog.h"

namespace testing_support {
// Lines handed to LogMessage while DebugFileOn is set.
std::vector<std::string>& LoggedLines();
}  // namespace testing_support
