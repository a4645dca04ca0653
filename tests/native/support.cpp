// Stand-ins for the Windows-side services that the platform-free units call.
#include "support.h"

bool DebugFileOn = false;

namespace testing_support {
std::vector<std::string>& LoggedLines() {
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace testing_support

void LogMessage(const std::string& text) {
    if (DebugFileOn) testing_support::LoggedLines().push_back(text);
}
