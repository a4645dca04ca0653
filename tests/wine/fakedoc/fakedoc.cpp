// A stand-in document program for the Windows tests. It records how it was
// started and what it was asked to do, so a test can check what a launcher
// really handed over.
//
//   fakedoc.exe <anything>   records its raw command line and current folder,
//                            then exits (a plain "open" command).
//   fakedoc.exe /dde ...     records its start, serves DDE service FAKEDOC,
//                            topic System: records every execute macro, and
//                            for each [FileOpen("<path>")] shows a top-level
//                            window titled "<file name> - FakeDoc". [Quit]
//                            ends it; so does closing its last window, or the
//                            time limit (FAKEDOC_TIMEOUT ms, default 60 s),
//                            so it never outlives a test run.
//
// Record file: FAKEDOC_LOG, else fakedoc.log beside the program. One line per
// event, fields separated by tabs:
//   open <pid> <command line> <current folder>
//   dde  <pid> <command line> <current folder>
//   exec <pid> <macro>
// Each line is written with a single append so that concurrent instances never
// interleave.
#include <windows.h>

#include <ddeml.h>  // needs windows.h first

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kService[] = "FAKEDOC";
const char kTopic[] = "System";
const char kWindowClass[] = "FakeDocWindow";
const UINT_PTR kLifetimeTimer = 1;

HINSTANCE Instance = nullptr;
DWORD DdeInstance = 0;
HSZ ServiceName = nullptr;
HSZ TopicName = nullptr;
int OpenWindows = 0;
int FirstShow = SW_SHOWDEFAULT;  // WinMain's show state, for the first window only

std::string EnvText(const char* name) {
    char buffer[1024] = {};
    const DWORD len = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return len > 0 && len < sizeof buffer ? std::string(buffer, len) : std::string();
}

std::string RecordPath() {
    std::string path = EnvText("FAKEDOC_LOG");
    if (!path.empty()) return path;
    char module[MAX_PATH] = {};
    const DWORD len = GetModuleFileNameA(nullptr, module, MAX_PATH);
    path.assign(module, len);
    return path.substr(0, path.find_last_of('\\') + 1) + "fakedoc.log";
}

void Record(const std::string& kind, const std::string& text, const std::string* folder = nullptr) {
    std::string line = kind + "\t" + std::to_string(GetCurrentProcessId()) + "\t" + text;
    if (folder) line += "\t" + *folder;
    line += "\r\n";
    HANDLE file = CreateFileA(RecordPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::string CurrentFolder() {
    char buffer[MAX_PATH * 2] = {};
    const DWORD len = GetCurrentDirectoryA(sizeof buffer, buffer);
    return len < sizeof buffer ? std::string(buffer, len) : std::string();
}

// True when one of the blank-separated words of the command line is /dde.
// The program name may be missing (a launcher may pass only arguments), so
// every word is looked at; a quoted document path never equals the switch.
bool HasDdeSwitch(const std::string& commandLine) {
    size_t i = 0;
    while (i < commandLine.size()) {
        while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
        size_t end = i;
        bool quoted = false;
        while (end < commandLine.size() && (quoted || (commandLine[end] != ' ' && commandLine[end] != '\t'))) {
            if (commandLine[end] == '"') quoted = !quoted;
            ++end;
        }
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, commandLine.c_str() + i, static_cast<int>(end - i),
                           "/dde", 4) == CSTR_EQUAL)
            return true;
        i = end;
    }
    return false;
}

LRESULT CALLBACK DocumentWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY && --OpenWindows == 0) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void OpenDocumentWindow(const std::string& path) {
    const std::string name = path.substr(path.find_last_of("\\/:") + 1);
    const std::string title = name + " - FakeDoc";
    HWND hwnd = CreateWindowExA(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400,
                                300, nullptr, nullptr, Instance, nullptr);
    if (!hwnd) return;
    ++OpenWindows;
    // The first window takes the show state the starter asked for (a DDE
    // client starts its server minimized), as a real document program does.
    // WinMain's value is used rather than SW_SHOWDEFAULT, which Wine does not
    // map to the starter's value.
    ShowWindow(hwnd, FirstShow);
    FirstShow = SW_SHOWNORMAL;
}

// Runs the macro's commands; false when any of them is not understood, so the
// client sees the execute refused.
bool RunMacro(const std::string& macro) {
    const std::string open = "[FileOpen(\"";
    const std::string close = "\")]";
    size_t i = 0;
    bool understood = !macro.empty();
    while (i < macro.size()) {
        if (macro.compare(i, open.size(), open) == 0) {
            const size_t end = macro.find(close, i + open.size());
            if (end == std::string::npos) return false;
            OpenDocumentWindow(macro.substr(i + open.size(), end - i - open.size()));
            i = end + close.size();
        } else if (macro.compare(i, 6, "[Quit]") == 0) {
            PostQuitMessage(0);
            i += 6;
        } else if (macro[i] == ' ' || macro[i] == '\r' || macro[i] == '\n') {
            ++i;
        } else {
            understood = false;
            break;
        }
    }
    return understood;
}

std::string MacroText(HDDEDATA data) {
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    if (!bytes) return {};
    const char* text = reinterpret_cast<const char*>(bytes);
    std::string macro(text, strnlen(text, size));
    DdeUnaccessData(data);
    return macro;
}

HDDEDATA CALLBACK DdeCallback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    switch (type) {
        case XTYP_CONNECT:
            return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(DdeCmpStringHandles(hsz1, TopicName) == 0 &&
                                                                   DdeCmpStringHandles(hsz2, ServiceName) == 0));
        case XTYP_EXECUTE: {
            try {
                const std::string macro = MacroText(data);
                Record("exec", macro);
                return reinterpret_cast<HDDEDATA>(RunMacro(macro) ? DDE_FACK : DDE_FNOTPROCESSED);
            } catch (...) {
                return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
            }
        }
        default: return nullptr;
    }
}

int ServeDde() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DocumentWindowProc;
    wc.hInstance = Instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassA(&wc)) return 2;

    if (DdeInitializeA(&DdeInstance, DdeCallback,
                       APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS | CBF_FAIL_POKES |
                           CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                       0) != DMLERR_NO_ERROR)
        return 3;
    ServiceName = DdeCreateStringHandleA(DdeInstance, kService, CP_WINANSI);
    TopicName = DdeCreateStringHandleA(DdeInstance, kTopic, CP_WINANSI);
    const bool registered = DdeNameService(DdeInstance, ServiceName, nullptr, DNS_REGISTER) != nullptr;

    const std::string limit = EnvText("FAKEDOC_TIMEOUT");
    const UINT lifetime = limit.empty() ? 60000u : static_cast<UINT>(std::strtoul(limit.c_str(), nullptr, 10));
    SetTimer(nullptr, kLifetimeTimer, lifetime, nullptr);

    MSG msg;
    while (registered && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    DdeNameService(DdeInstance, ServiceName, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(DdeInstance, ServiceName);
    DdeFreeStringHandle(DdeInstance, TopicName);
    DdeUninitialize(DdeInstance);
    return registered ? 0 : 4;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    Instance = instance;
    FirstShow = show;
    const std::string commandLine = GetCommandLineA();
    const std::string folder = CurrentFolder();
    if (!HasDdeSwitch(commandLine)) {
        Record("open", commandLine, &folder);
        return 0;
    }
    Record("dde", commandLine, &folder);
    return ServeDde();
}
