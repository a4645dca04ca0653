// The log sink for the fuzz targets: lines are dropped, so that a long run
// keeps its memory.
#include "uLog.h"

bool DebugFileOn = false;

void LogMessage(const std::string& text) {
    volatile size_t sink = text.size();
    (void)sink;
}
