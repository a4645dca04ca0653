// Win32 side of uKivo: launching helpers and the system's placeholder services.
#include "uKivo_win.h"

#include <ddeml.h>
#include <objbase.h>
#include <shellapi.h>

#include <string_view>
#include <utility>

#include "uLib.h"
#include "uLog.h"
#include "win_util.h"

namespace kivo {

namespace {

SYSTEMTIME ToSystemTime(const LocalTime& t) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    st.wDayOfWeek = static_cast<WORD>(t.dayOfWeek);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    return st;
}

std::string LocaleText(LCTYPE type) {
    char buffer[128] = {};
    const int len = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    return len > 0 ? std::string(buffer) : std::string();
}

std::string DateText(DWORD flags, const LocalTime& t) {
    const SYSTEMTIME st = ToSystemTime(t);
    char buffer[128] = {};
    return GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, nullptr, buffer, sizeof buffer) > 0 ? buffer : "";
}

// One DDEML client instance with at most one conversation, released in the
// reverse order of acquisition.
class DdeClient {
public:
    DdeClient() {
        if (DdeInitializeA(&instance_, Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) instance_ = 0;
    }
    ~DdeClient() {
        Disconnect();
        if (instance_) DdeUninitialize(instance_);
    }
    DdeClient(const DdeClient&) = delete;
    DdeClient& operator=(const DdeClient&) = delete;

    bool Connect(const std::string& service, const std::string& topic) {
        if (!instance_) return false;
        HSZ serviceName = DdeCreateStringHandleA(instance_, service.c_str(), CP_WINANSI);
        HSZ topicName = DdeCreateStringHandleA(instance_, topic.c_str(), CP_WINANSI);
        conversation_ = DdeConnect(instance_, serviceName, topicName, nullptr);
        if (serviceName) DdeFreeStringHandle(instance_, serviceName);
        if (topicName) DdeFreeStringHandle(instance_, topicName);
        return conversation_ != nullptr;
    }

    // Sends the macro as zero-terminated CF_TEXT and waits for the server's
    // answer. A synchronous transaction with a bound stands in for "start it
    // asynchronously and wait": the caller blocks either way, and a server
    // that hangs cannot hold the launcher for ever. False when the
    // transaction could not be made, the server refused it or did not answer.
    bool Execute(const std::string& macro) {
        DWORD result = 0;
        return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(macro.c_str())),
                                    static_cast<DWORD>(macro.size() + 1), conversation_, nullptr, CF_TEXT, XTYP_EXECUTE,
                                    kExecuteTimeout, &result) != nullptr;
    }

    void Disconnect() {
        if (conversation_) DdeDisconnect(std::exchange(conversation_, nullptr));
    }

private:
    // Word and its kin can take a while to open a large document.
    static constexpr DWORD kExecuteTimeout = 30000;

    static HDDEDATA CALLBACK Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

    DWORD instance_ = 0;
    HCONV conversation_ = nullptr;
};

// Starts a command line the way a DDE client starts its server: minimized,
// not activated, and only returns once the new program waits for input (or
// after a bound), so that its DDE service has had the chance to register.
bool StartServer(const std::string& commandLine) {
    // The same bound the system's older command-line start waits for a new
    // program to become idle; one slower than that misses the one retry.
    constexpr DWORD kServerStartTimeout = 30000;
    std::string line = commandLine;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    win::unique_handle process(pi.hProcess);
    win::unique_handle thread(pi.hThread);
    WaitForInputIdle(process.get(), kServerStartTimeout);
    return true;
}

}  // namespace

void DdeExecute(const std::string& application, const std::string& service, const std::string& topic,
                const std::string& macro) {
    DdeClient client;
    bool linked = client.Connect(service, topic);
    if (!linked && StartServer(application.empty() ? service + " " + topic : application))
        linked = client.Connect(service, topic);
    if (linked) {
        Sleep(30);
        if (!client.Execute(macro)) LogMessage("DDE-ERROR, ExecuteMacro: " + macro);
    } else {
        LogMessage("DDE-Error, SetLink [" + service + "]" + topic);
    }
    Sleep(10);
}

void RunProcess(const std::string& program, const std::string& parameters, const std::string& folder) {
    if (lib::Trim(program + parameters).empty()) return;
    std::string commandLine = " " + parameters;
    if (!folder.empty()) lib::CreateFolderPath(folder);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Without a program the system would take the first word of the
    // parameters as the program to run; that is never what is meant.
    const bool started = !program.empty() && CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr,
                                                            FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                                                            folder.empty() ? nullptr : folder.c_str(), &si, &pi);
    if (!started) {
        if (LogLevel > 0) LogMessage("Error - CreateProcess(" + program + "," + commandLine + "," + folder + ")");
        return;
    }
    win::unique_handle process(pi.hProcess);
    win::unique_handle thread(pi.hThread);
    if (LogLevel > 1) LogMessage(program + " " + commandLine + " " + folder);
}

void ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder) {
    // The shell may hand the work to extensions that need COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, file.c_str(), parameters.c_str(),
                                                                folder.empty() ? nullptr : folder.c_str(), SW_SHOW));
    if (SUCCEEDED(com)) CoUninitialize();
    if (LogLevel > 1)
        LogMessage(file + " pars=" + parameters + " dir=" + folder + " return>32=" + std::to_string(result));
}

BOOL CALLBACK ActivateWindowByTitle(HWND window, LPARAM searchText) {
    const char* search = reinterpret_cast<const char*>(searchText);
    if (!search || !*search) return TRUE;
    char title[255] = {};
    const int len = GetWindowTextA(window, title, sizeof title);
    if (len <= 0) return TRUE;
    CharUpperBuffA(title, static_cast<DWORD>(len));
    if (std::string_view(title, static_cast<size_t>(len)).find(search) != std::string_view::npos) {
        ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }
    return TRUE;
}

LocalTime WinPlaceholderEnv::Now() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond};
}

std::string WinPlaceholderEnv::UserLoginName() { return lib::GetUserLoginName(); }

std::string WinPlaceholderEnv::MonthName(int month, bool abbreviated) {
    if (month < 1 || month > 12) return {};
    return LocaleText((abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + static_cast<LCTYPE>(month - 1));
}

std::string WinPlaceholderEnv::DayName(int dayOfWeek, bool abbreviated) {
    if (dayOfWeek < 0 || dayOfWeek > 6) return {};
    // Windows numbers its day names from Monday.
    const int index = (dayOfWeek + 6) % 7;
    return LocaleText((abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + static_cast<LCTYPE>(index));
}

std::string WinPlaceholderEnv::ShortDate(const LocalTime& t) { return DateText(DATE_SHORTDATE, t); }
std::string WinPlaceholderEnv::LongDate(const LocalTime& t) { return DateText(DATE_LONGDATE, t); }

std::string WinPlaceholderEnv::LongTime(const LocalTime& t) {
    const SYSTEMTIME st = ToSystemTime(t);
    char buffer[128] = {};
    return GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer) > 0 ? buffer : "";
}

int32_t WinPlaceholderEnv::FirstMatchSize(const std::string& mask) { return lib::FirstMatchSize(mask); }
bool WinPlaceholderEnv::FileExists(const std::string& path) { return lib::FileExists(path); }

std::vector<DirEntry> WinPlaceholderEnv::ListFolder(const std::string& folder) {
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAA data{};
    win::unique_hfind find(FindFirstFileA((folder + "*").c_str(), &data));
    if (!find) return entries;
    do {
        entries.push_back({data.cFileName, data.cAlternateFileName, static_cast<int32_t>(data.nFileSizeLow)});
    } while (FindNextFileA(find.get(), &data));
    return entries;
}

}  // namespace kivo
