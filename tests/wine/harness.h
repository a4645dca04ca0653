// Helpers for the Windows tests: paths handed over from the host, scratch
// folders, files, and kivo.exe run as a separate process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win_util.h"

namespace harness {

// A host path (/work/...) as Wine's Z: drive sees it; Windows paths pass.
std::string WinPath(const std::string& path);
// Value of a variable that CTest sets (KIVO_EXE, KIVO_TEST_BIN, KIVO_FIXTURES).
std::string EnvPath(const char* name);
std::string KivoExe();

std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Writes the default value of a key under HKEY_CLASSES_ROOT, creating it.
bool SetClassesRootDefault(const std::string& key, const std::string& value);

// A fresh, empty folder under the temporary folder, removed with its content.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "kivo");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }  // ends in a backslash
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// A program started by a test; killed at destruction if still running.
class Process {
public:
    Process() = default;
    Process(Process&&) = default;
    Process& operator=(Process&&) = default;
    ~Process();
    // Starts exe with a raw command-line tail; env entries NAME=VALUE are
    // added to the inherited environment.
    static Process Start(const std::string& exe, const std::string& arguments, const std::string& folder = "",
                         const std::vector<std::string>& env = {});
    bool Running() const;
    // Exit code, or -1 when it has not ended within the time.
    int Wait(DWORD milliseconds);
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return handle_.get(); }

private:
    win::unique_handle handle_;
    DWORD id_ = 0;
};

// Ends the processes that the given process started whose program file
// name is exeName (case-insensitive); returns how many.
int EndChildProcesses(DWORD parentId, const std::string& exeName);

// The top-level window of a process whose class or caption matches (either
// may be empty), waited for up to the given time.
HWND WaitForWindow(DWORD processId, const std::string& caption, DWORD milliseconds);
std::string WindowText(HWND window);
// Lines of kivo's log memo and the text of its status panel.
std::vector<std::string> MemoLines(HWND kivoWindow);
std::string StatusText(HWND kivoWindow);
bool MemoVisible(HWND kivoWindow);

// Waits until kivo's start-up is over (the welcome lines stand, so the
// kivo:// registration has been rewritten).
bool WaitForStartup(HWND kivoWindow);
// Makes the kivo:// registration name this build's kivo.exe (every start
// rewrites it; i=1 ends the program right after start-up).
void RegisterKivo();
// Hands a URL to the shell, as a browser does with a link.
void ShellOpenUrl(const std::string& url);
// The window of a running kivo.exe (any process), waited for.
HWND FindKivoWindow(DWORD milliseconds);
DWORD ProcessOf(HWND window);
// Closes kivo's window and waits for its process to end.
void CloseKivo(HWND window);

// Waits until the predicate holds or the time is up; pumps messages meanwhile.
template <typename Pred>
bool WaitUntil(Pred pred, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (GetTickCount() - start > milliseconds) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(20);
    }
}

}  // namespace harness
