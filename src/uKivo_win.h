// Launching helpers: DDE execute, process start, shell open and window
// activation. None reports to its caller; failures go to the log.
#pragma once

#include <windows.h>

#include <string>

#include "uKivo.h"

namespace kivo {

// Sends a DDE execute macro to service/topic, starting application (minimized,
// not activated) and retrying once when no server answers.
void DdeExecute(const std::string& application, const std::string& service, const std::string& topic,
                const std::string& macro);
// Starts program with " " + parameters as its command line, in folder.
void RunProcess(const std::string& program, const std::string& parameters, const std::string& folder);
// Lets the shell open file with parameters in folder, shown normally.
void ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder);
// EnumWindows callback: lp points to the upper-case search text (a const char*).
BOOL CALLBACK ActivateWindowByTitle(HWND window, LPARAM searchText);

// The system's clock, regional settings and file system for the placeholders.
class WinPlaceholderEnv : public PlaceholderEnv {
public:
    LocalTime Now() override;
    std::string UserLoginName() override;
    std::string MonthName(int month, bool abbreviated) override;
    std::string DayName(int dayOfWeek, bool abbreviated) override;
    std::string ShortDate(const LocalTime& t) override;
    std::string LongDate(const LocalTime& t) override;
    std::string LongTime(const LocalTime& t) override;
    int32_t FirstMatchSize(const std::string& mask) override;
    bool FileExists(const std::string& path) override;
    std::vector<DirEntry> ListFolder(const std::string& folder) override;
};

}  // namespace kivo
