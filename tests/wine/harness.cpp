/*
 * Shared helpers for the Windows tests. They map absolute Unix-style environment paths onto drive
 * Z:, read and write whole files, and set default values under HKEY_CLASSES_ROOT. TempFolder makes
 * a uniquely named temporary folder and deletes it recursively when destroyed. Process starts a
 * child with an optional merged environment and terminates it if it is still running when the
 * object is destroyed. The window helpers poll top-level windows or read the memo and status
 * controls of the program under test by dialog id, returning null when the time limit passes.
 */
#include "harness.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "resource.h"

namespace harness {

std::string WinPath(const std::string& path) {
    // Only paths starting with '/' are converted: "/tmp/x" becomes "Z:\\tmp\\x"; relative and
    // drive-letter paths come back unchanged.
    if (path.empty() || path[0] != '/') return path;
    std::string win = "Z:" + path;
    for (char& c : win)
        if (c == '/') c = '\\';
    return win;
}

std::string EnvPath(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty string.
    return value ? WinPath(value) : std::string();
}

std::string KivoExe() { return EnvPath("KIVO_EXE"); }

std::string ReadFileBytes(const std::string& path) {
    win::unique_hfile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!file) return {};
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps other openers out during
    // the write.
    win::unique_hfile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool SetClassesRootDefault(const std::string& key, const std::string& value) {
    win::unique_hkey handle;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, handle.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    // A null value name sets the key's default value; the size counts the terminating zero.
    return RegSetValueExA(handle.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

TempFolder::TempFolder(const std::string& tag) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The counter is shared by every TempFolder in the process, and together with the pid it makes
    // names unique; an existing name moves on to the next number, and any other error throws.
    static unsigned counter = 0;
    for (;;) {
        path_ = std::string(temp) + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter) + "\\";
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
    }
}

TempFolder::~TempFolder() {
    // Drops the trailing backslash, so the directory itself is named.
    std::string from = path_.substr(0, path_.size() - 1);
    from.push_back('\0');  // the shell wants a double-zero-terminated list
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FOF_NO_UI shows no confirmation or progress; the result is ignored.
    op.fFlags = FOF_NO_UI;
    SHFileOperationA(&op);
}

Process::~Process() {
    // Only a child that is still running is terminated, and the destructor then waits up to 5 s
    // for it to go.
    if (handle_ && Running()) {
        TerminateProcess(handle_.get(), 1);
        WaitForSingleObject(handle_.get(), 5000);
    }
}

Process Process::Start(const std::string& exe, const std::string& arguments, const std::string& folder,
                       const std::vector<std::string>& env) {
    // Quoting keeps a path with spaces as one word: "C:\\a b\\x.exe" with "i=1" becomes "\"C:\\a
    // b\\x.exe\" i=1".
    std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::string block;
    if (!env.empty()) {
        // Given variables replace inherited ones of the same name.
        auto overridden = [&](const char* entry) {
            // The search starts at entry + 1 because entries such as "=C:=C:\\" begin with '='.
            // len covers the name plus '=', so "Path=..." matches a given "PATH=x"
            // case-insensitively, while "PATHEXT=..." does not.
            const char* eq = strchr(entry + 1, '=');
            const size_t len = eq ? static_cast<size_t>(eq - entry) + 1 : strlen(entry);
            for (const std::string& e : env)
                if (e.size() >= len && _strnicmp(e.c_str(), entry, len) == 0) return true;
            return false;
        };
        const LPCH current = GetEnvironmentStringsA();
        for (const char* p = current; *p; p += strlen(p) + 1)
            if (!overridden(p)) block.append(p).push_back('\0');
        FreeEnvironmentStringsA(current);
        for (const std::string& e : env) block.append(e).push_back('\0');
        // The extra zero ends the block; with no env given, block stays empty and nullptr makes
        // the child inherit this environment.
        block.push_back('\0');
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Process p;
    // CreateProcessA needs a writable command line, so the string's own buffer is passed; handles
    // are not inherited.
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        block.empty() ? nullptr : block.data(), folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        throw std::runtime_error("cannot start " + exe + ": " + std::to_string(GetLastError()));
    CloseHandle(pi.hThread);
    p.handle_.reset(pi.hProcess);
    p.id_ = pi.dwProcessId;
    return p;
}

bool Process::Running() const { return handle_ && WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT; }

int Process::Wait(DWORD milliseconds) {
    // Returns -1 both when there is no handle and when the process is still running after the
    // wait.
    if (!handle_ || WaitForSingleObject(handle_.get(), milliseconds) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(handle_.get(), &code);
    return static_cast<int>(code);
}

int EndChildProcesses(DWORD parentId, const std::string& exeName) {
    win::unique_hfile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int ended = 0;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        // Matches the parent pid exactly and the image file name case-insensitively.
        if (entry.th32ParentProcessID != parentId || _stricmp(entry.szExeFile, exeName.c_str()) != 0) continue;
        win::unique_handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process && TerminateProcess(process.get(), 0)) {
            WaitForSingleObject(process.get(), 5000);
            ++ended;
        }
    }
    return ended;
}

namespace {
struct FindState {
    DWORD pid;
    std::string caption;
    HWND found = nullptr;
};

BOOL CALLBACK FindWindowOf(HWND hwnd, LPARAM lp) {
    auto* state = reinterpret_cast<FindState*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Accepts only top-level windows of the process; an empty caption accepts the first one,
    // otherwise the caption must occur in the window text.
    if (pid != state->pid || GetParent(hwnd) != nullptr) return TRUE;
    if (!state->caption.empty() && WindowText(hwnd).find(state->caption) == std::string::npos) return TRUE;
    state->found = hwnd;
    return FALSE;
}
}  // namespace

HWND WaitForWindow(DWORD processId, const std::string& caption, DWORD milliseconds) {
    FindState state{processId, caption};
    WaitUntil(
        [&] {
            EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&state));
            return state.found != nullptr;
        },
        milliseconds);
    return state.found;
}

std::string WindowText(HWND window) {
    // WM_GETTEXT works across processes for any window (GetWindowText does not
    // for controls of another process).
    const LRESULT len = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // The +1 leaves room for the terminating zero; the resize trims to what WM_GETTEXT actually
    // wrote.
    std::string text(static_cast<size_t>(len) + 1, '\0');
    SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(strlen(text.c_str()));
    return text;
}

std::vector<std::string> MemoLines(HWND kivoWindow) {
    const std::string text = WindowText(GetDlgItem(kivoWindow, IDC_MLOG));
    // Each CRLF starts a new line: "a\r\nb" gives {"a", "b"}, and a trailing CRLF gives a last
    // empty line; empty text gives no lines at all.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            lines.emplace_back();
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    if (text.empty()) lines.clear();
    return lines;
}

std::string StatusText(HWND kivoWindow) { return WindowText(GetDlgItem(kivoWindow, IDC_PSTATUS)); }

bool MemoVisible(HWND kivoWindow) { return IsWindowVisible(GetDlgItem(kivoWindow, IDC_MLOG)) != FALSE; }

// A URL as a browser hands it to the shell.
bool WaitForStartup(HWND kivoWindow) {
    // Polls the memo for up to 20 s for a line exactly equal to the expected address.
    return WaitUntil(
        [&] {
            const std::vector<std::string> lines = MemoLines(kivoWindow);
            return std::find(lines.begin(), lines.end(), "https://kivo.example.se/") != lines.end();
        },
        20000);
}

// The exit code is ignored; the temporary Process is destroyed at the end of the statement,
// terminating the program if it has not ended within 20 s.
void RegisterKivo() { Process::Start(KivoExe(), "i=1").Wait(20000); }

void ShellOpenUrl(const std::string& url) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // SEE_MASK_FLAG_NO_UI suppresses the shell's error dialogs, so a refusal throws instead of
    // blocking the test.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info)) throw std::runtime_error("the shell refused " + url);
}

HWND FindKivoWindow(DWORD milliseconds) {
    HWND found = nullptr;
    // FindWindowA needs the exact title, and the assignment inside the lambda keeps the last
    // lookup as the result.
    WaitUntil([&] { return (found = FindWindowA(nullptr, "kivo v0.7.2.14")) != nullptr; }, milliseconds);
    return found;
}

DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

void CloseKivo(HWND window) {
    const DWORD pid = ProcessOf(window);
    win::unique_handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    // The handle is opened before WM_CLOSE is posted, so the process can still be waited on after
    // it exits; the wait is capped at 10 s.
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (process) WaitForSingleObject(process.get(), 10000);
}

}  // namespace harness
