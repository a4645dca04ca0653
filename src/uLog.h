// The debug log file and its event-log fallback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

extern bool DebugFileOn;

// Appends one line to the debug file once DebugFileOn is set. Never fails
// towards the caller: a line that cannot be written goes to the event log.
void LogMessage(const std::string& text);

namespace kivo {

// Platform-free derivations, shared by the Windows side and the tests.
std::string EventSourceNameFor(std::string_view moduleFolder, std::string_view baseName);
std::string DebugFilePath(std::string_view moduleFolder, std::string_view appName, std::string_view computer);

}  // namespace kivo

class TEventLog {
public:
    explicit TEventLog(std::string baseName);
    ~TEventLog();
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    const std::string& SourceName() const { return sourceName_; }
    void WriteEvent(const std::string& text, uint16_t type, uint16_t category, uint32_t id);

private:
    std::string baseName_;
    std::string sourceName_;
    void* eventSourceHandle_ = nullptr;  // HANDLE, registered on the first event
};

void LogStartup();
void LogTeardown();
