// Win32 side of the log unit: the debug file, the event log and the
// event-source registration.
#include <windows.h>

#include <memory>

#include "uLib.h"
#include "uLog.h"
#include "win_util.h"

// LogStartup clears this, so LogMessage writes nothing until it is set.
bool DebugFileOn = false;

namespace {

// Wraps CRITICAL_SECTION without copying, because the structure must stay at the address where it
// was initialized.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&cs_); }
    ~CriticalSection() { DeleteCriticalSection(&cs_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() { EnterCriticalSection(&cs_); }
    void Leave() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

// LogStartup creates both and LogTeardown releases them. While LogLock is null, LogMessage returns
// at once.
std::unique_ptr<CriticalSection> LogLock;
std::unique_ptr<TEventLog> EventLog;

const char kEventLogKey[] = "System\\CurrentControlSet\\Services\\EventLog\\Application\\";

// The whole line is written in one call, so a partial line never stands
// in the file for another process to read.
bool AppendLine(const std::string& path, const std::string& text) {
    // The file is opened and closed for each line. OPEN_ALWAYS creates a missing file, and shared
    // read and write access lets other processes keep it open too.
    win::unique_hfile file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (text.empty()) return true;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    if (!WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) return false;
    if (written != line.size()) return false;
    // The handle is released so that a failed close counts as a failed write. On the early
    // returns, unique_hfile closes the handle.
    return CloseHandle(file.release()) != 0;
}

// Requires write access to HKEY_LOCAL_MACHINE; without it the function returns quietly. The
// message file recorded is the program's full path when that fits the buffer.
void RegisterEventSource(const std::string& sourceName) {
    win::unique_hkey key;
    const std::string path = kEventLogKey + sourceName;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return;
    char full[MAX_PATH * 4] = {};
    const DWORD len = GetFullPathNameA(lib::ModulePath.c_str(), sizeof full, full, nullptr);
    const std::string messageFile = len && len < sizeof full ? std::string(full, len) : lib::ModulePath;
    RegSetValueExA(key.get(), "EventMessageFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(messageFile.c_str()),
                   static_cast<DWORD>(messageFile.size() + 1));
    // 7 combines the error (1), warning (2) and information (4) event types.
    const DWORD types = 7;
    // The value name carries a trailing blank, as event viewers and earlier
    // installations of the program know it.
    RegSetValueExA(key.get(), "TypesSupported ", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
}

}  // namespace

// baseName_ is declared before sourceName_, so it is already set when the initializer reads it.
// lib::ModuleFolder must have been set by LibStartup before construction.
TEventLog::TEventLog(std::string baseName)
    : baseName_(std::move(baseName)), sourceName_(kivo::EventSourceNameFor(lib::ModuleFolder, baseName_)) {}

TEventLog::~TEventLog() {
    if (eventSourceHandle_) DeregisterEventSource(static_cast<HANDLE>(eventSourceHandle_));
}

// The source handle is opened on first use. If opening fails, the event is dropped and the next
// call tries again.
void TEventLog::WriteEvent(const std::string& text, uint16_t type, uint16_t category, uint32_t id) {
    if (!eventSourceHandle_) eventSourceHandle_ = RegisterEventSourceA(nullptr, sourceName_.c_str());
    if (!eventSourceHandle_) return;
    const char* strings[] = {text.c_str()};
    ReportEventA(static_cast<HANDLE>(eventSourceHandle_), type, category, id, nullptr, 1, 0, strings, nullptr);
}

void LogMessage(const std::string& text) {
    if (!DebugFileOn || !LogLock) return;
    LogLock->Enter();
    // The computer name and the path are fetched again for each line. The lock keeps lines from
    // different threads from interleaving.
    const std::string path = kivo::DebugFilePath(lib::ModuleFolder, lib::AppName, lib::GetLocalComputerName());
    if (!AppendLine(path, text) && EventLog) EventLog->WriteEvent("Exception in DebugFile: " + text, 1, 0, 0);
    LogLock->Leave();
}

// Needs LibStartup first for AppName and ModuleFolder. The registry entry is written again on
// every start.
void LogStartup() {
    LogLock = std::make_unique<CriticalSection>();
    DebugFileOn = false;
    EventLog = std::make_unique<TEventLog>(lib::AppName);
    RegisterEventSource(EventLog->SourceName());
}

// After this, LogMessage returns at once, because LogLock is null.
void LogTeardown() {
    EventLog.reset();
    LogLock.reset();
}
