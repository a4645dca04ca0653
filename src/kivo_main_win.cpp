// The main window: its design comes from resources/kivo.rc, its geometry and
// colours are set here. The document job is in kivo_job_win.cpp.
#include "kivo_main_win.h"

#include <ddeml.h>

#include <exception>

#include "resource.h"
#include "uKivo.h"
#include "uLib.h"
#include "uLog.h"

TFkivo* Fkivo = nullptr;

namespace {

constexpr UINT_PTR kFinishingTimer = 1;
constexpr UINT kFinishingInterval = 2000;
constexpr UINT WM_RUN_QUEUED = WM_APP + 1;
constexpr int kClientWidth = 263;
constexpr int kClientHeight = 97;
constexpr int kPanelHeight = 18;

const char kHomePage[] = "https://kivo.example.se/";
const char kDdeTopic[] = "DDEkivo";
const char kScheme[] = "kivo";

COLORREF ColourOf(StatusColour colour) {
    switch (colour) {
        case StatusColour::Warning: return RGB(255, 255, 0);
        case StatusColour::Error: return RGB(255, 0, 0);
        default: return GetSysColor(COLOR_BTNFACE);
    }
}

// Splits a text at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

}  // namespace

// The DDE server conversation: the service is the program's name, the topic
// "DDEkivo"; only execute requests are served. DDEML callbacks carry no
// user value, so the one server of the process is reached through server_
// and the window through Fkivo.
class DdeServer {
public:
    bool Start(const std::string& service) {
        if (DdeInitializeA(&instance_, Callback,
                           APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS | CBF_FAIL_POKES |
                               CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                           0) != DMLERR_NO_ERROR)
            return false;
        service_ = DdeCreateStringHandleA(instance_, service.c_str(), CP_WINANSI);
        topic_ = DdeCreateStringHandleA(instance_, kDdeTopic, CP_WINANSI);
        return DdeNameService(instance_, service_, nullptr, DNS_REGISTER) != nullptr;
    }

    ~DdeServer() {
        if (!instance_) return;
        DdeNameService(instance_, service_, nullptr, DNS_UNREGISTER);
        if (service_) DdeFreeStringHandle(instance_, service_);
        if (topic_) DdeFreeStringHandle(instance_, topic_);
        DdeUninitialize(instance_);
    }

private:
    static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
        DdeServer* self = server_;
        if (!self) return nullptr;
        switch (type) {
            case XTYP_CONNECT:
                return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(DdeCmpStringHandles(hsz1, self->topic_) == 0 &&
                                                                       DdeCmpStringHandles(hsz2, self->service_) == 0));
            case XTYP_EXECUTE:
                if (DdeCmpStringHandles(hsz1, self->topic_) != 0) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
                try {
                    if (Fkivo) Fkivo->DDEkivo_ExecuteMacro(SplitLines(MacroText(data)));
                } catch (...) {
                    // Nothing may unwind into DDEML; the job reports its own failures.
                }
                return reinterpret_cast<HDDEDATA>(DDE_FACK);
            default: return nullptr;
        }
    }

    // The macro as an ANSI text. A Unicode client (the shell is one) may hand
    // over UTF-16 data, which DDEML does not always convert for an ANSI server.
    static std::string MacroText(HDDEDATA data) {
        DWORD size = 0;
        const BYTE* bytes = DdeAccessData(data, &size);
        if (!bytes) return {};
        std::string text;
        if (size >= 2 && bytes[1] == 0 && bytes[0] != 0) {
            const auto* wide = reinterpret_cast<const wchar_t*>(bytes);
            const int chars = static_cast<int>(wcsnlen(wide, size / sizeof(wchar_t)));
            const int len = WideCharToMultiByte(CP_ACP, 0, wide, chars, nullptr, 0, nullptr, nullptr);
            text.resize(static_cast<size_t>(len));
            WideCharToMultiByte(CP_ACP, 0, wide, chars, text.data(), len, nullptr, nullptr);
        } else {
            text.assign(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
        }
        DdeUnaccessData(data);
        return text;
    }

    DWORD instance_ = 0;
    HSZ service_ = nullptr;
    HSZ topic_ = nullptr;

public:
    static inline DdeServer* server_ = nullptr;
};

TFkivo::TFkivo() = default;

TFkivo::~TFkivo() {
    if (hwnd_) DestroyWindow(hwnd_);
    // The server goes last: a job may run inside its callback until then.
    DdeServer::server_ = nullptr;
    Fkivo = nullptr;
    dde_.reset();
}

bool TFkivo::Create(HINSTANCE instance) {
    Fkivo = this;
    hwnd_ =
        CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_KIVO), nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
    return hwnd_ != nullptr;
}

int TFkivo::Run() {
    if (!terminated_) {
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);
    }
    for (;;) {
        MSG msg;
        // Requests accepted while the last job ran still get their turn.
        while (!(terminated_ && pendingRequests_.empty()) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (!IsDialogMessageA(hwnd_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        // DDE holds back a link that arrives while a job runs until the job's
        // request has been answered; it is in the queue by now. Serve it
        // rather than end under it, unless the start-up asked for the end or
        // the user closed the window.
        if (endAfterStartup_ || !hwnd_ || !WaitForLateRequest(250)) return 0;
    }
}

bool TFkivo::WaitForLateRequest(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < milliseconds; elapsed = GetTickCount() - start) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        ProcessMessages();
        if (!terminated_ || !hwnd_) return hwnd_ != nullptr;
    }
    return false;
}

INT_PTR CALLBACK TFkivo::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    TFkivo* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<TFkivo*>(lp);
        SetWindowLongPtrA(hwnd, DWLP_USER, lp);
        self->hwnd_ = hwnd;
    } else {
        self = reinterpret_cast<TFkivo*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    try {
        return self->HandleMessage(msg, wp, lp);
    } catch (const std::exception& e) {
        self->ReportStatus(e.what(), StatusColour::Error);
    } catch (...) {
        self->ReportStatus("Ok\xE4nt fel", StatusColour::Error);
    }
    return TRUE;
}

INT_PTR TFkivo::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: FormCreate(); return FALSE;
        case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(whiteBrush_.get());
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT: {
            const HDC dc = reinterpret_cast<HDC>(wp);
            if (reinterpret_cast<HWND>(lp) == Pstatus) {
                SetBkColor(dc, statusColour_);
                return reinterpret_cast<INT_PTR>(statusBrush_.get());
            }
            SetBkColor(dc, RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(whiteBrush_.get());
        }
        case WM_TIMER:
            if (wp == kFinishingTimer) {
                StopTimer();  // fires once
                TimerTimer();
            }
            return TRUE;
        case WM_RUN_QUEUED: RunQueuedRequests(); return TRUE;
        case WM_COMMAND:
            // The memo is read-only: a blinking caret in it would only suggest typing.
            if (LOWORD(wp) == IDC_MLOG && HIWORD(wp) == EN_SETFOCUS) HideCaret(Mlog);
            return FALSE;
        case WM_CLOSE:
            Terminate();
            DestroyWindow(hwnd_);
            return TRUE;
        case WM_DESTROY:
            FormDestroy();
            hwnd_ = nullptr;
            return TRUE;
        default: return FALSE;
    }
}

void TFkivo::Layout() {
    RECT rc{0, 0, kClientWidth, kClientHeight};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE));
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(Mlog, 0, 0, kClientWidth, kClientHeight - kPanelHeight, FALSE);
    MoveWindow(Pstatus, 0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight, FALSE);
}

void TFkivo::FormCreate() {
    Mlog = GetDlgItem(hwnd_, IDC_MLOG);
    Pstatus = GetDlgItem(hwnd_, IDC_PSTATUS);
    font_.reset(CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
    SendMessageA(Mlog, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    SendMessageA(Pstatus, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    whiteBrush_.reset(CreateSolidBrush(RGB(255, 255, 255)));
    statusColour_ = ColourOf(StatusColour::Progress);
    statusBrush_.reset(CreateSolidBrush(statusColour_));
    Layout();
    dde_ = std::make_unique<DdeServer>();
    DdeServer::server_ = dde_.get();
    // The service is the program file's name up to its first dot.
    dde_->Start(lib::GetToken(lib::ExtractFileName(lib::ModulePath), 1, '.'));

    const lib::TAppInfo& info = lib::AppInfo();
    SetWindowTextA(hwnd_, (info.ProductName + " v" + info.FileVersion).c_str());
    Job.Metadata.Clear();
    ResetJob();
    ReadCommandLine();
    RegisterProtocol();
    if (Job.Install) {
        endAfterStartup_ = true;
        Terminate();
    }
    ReportStatus("V\xE4lkommen till kivo.exe, ver " + info.FileVersion, StatusColour::Progress);
    AppendMemo("");
    AppendMemo("Usage: kivo.exe [options]  eller  kivo://?[options]");
    AppendMemo(kHomePage);
    if (HasTarget()) RunJobGuarded();
}

void TFkivo::FormDestroy() {
    StopTimer();
    Job.Metadata.Clear();
}

void TFkivo::AppendMemo(const std::string& text) {
    for (const std::string& line : SplitLines(text)) {
        const int end = GetWindowTextLengthA(Mlog);
        SendMessageA(Mlog, EM_SETSEL, end, end);
        const std::string add = (end > 0 ? "\r\n" : "") + line;
        SendMessageA(Mlog, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(add.c_str()));
    }
    // Park the caret at the start of the last line: the memo then shows the
    // newest line from its beginning instead of scrolling to its end.
    const LRESULT lastLine = SendMessageA(Mlog, EM_GETLINECOUNT, 0, 0) - 1;
    const LRESULT start = SendMessageA(Mlog, EM_LINEINDEX, static_cast<WPARAM>(lastLine), 0);
    SendMessageA(Mlog, EM_SETSEL, static_cast<WPARAM>(start), start);
    SendMessageA(Mlog, EM_SCROLLCARET, 0, 0);
}

void TFkivo::HideMemo() { ShowWindow(Mlog, SW_HIDE); }

void TFkivo::ReportStatus(const std::string& text, StatusColour colour) {
    AppendMemo(text);
    statusColour_ = ColourOf(colour);
    statusBrush_.reset(CreateSolidBrush(statusColour_));
    // The panel shows one line: the first one of a text with line breaks.
    SetWindowTextA(Pstatus, SplitLines(text).front().c_str());
    InvalidateRect(Pstatus, nullptr, TRUE);
    UpdateWindow(Pstatus);
    if (LogLevel > 0) LogMessage(text);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    ProcessMessages();
}

void TFkivo::ResetJob() {
    DebugFileOn = true;
    Job.Reset();
}

void TFkivo::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            Terminate();
            break;
        }
        if (!hwnd_ || !IsDialogMessageA(hwnd_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void TFkivo::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    // Wakes the message loop, which then sees the request and ends.
    if (hwnd_) PostMessageA(hwnd_, WM_NULL, 0, 0);
}

void TFkivo::StartTimer() {
    SetTimer(hwnd_, kFinishingTimer, kFinishingInterval, nullptr);
    timerRunning_ = true;
}

void TFkivo::StopTimer() {
    if (hwnd_) KillTimer(hwnd_, kFinishingTimer);
    timerRunning_ = false;
}

void TFkivo::ReadCommandLine() {
    std::vector<std::string> args = kivo::SplitCommandLine(GetCommandLineA());
    if (!args.empty()) args.erase(args.begin());  // the program itself
    if (!kivo::ApplyArguments(Job, args)) return;
    if (LogLevel == 0) HideMemo();
}

void TFkivo::ParseUrl(const std::string& text) {
    kivo::ParseUrl(Job, text);
    if (LogLevel > 1) ReportStatus(Job.Metadata.Text(), StatusColour::Progress);
    if (LogLevel == 0) HideMemo();
}

void TFkivo::RegisterProtocol() {
    ReportStatus("Installerar...", StatusColour::Progress);
    // Whole-key rewrite so that the registration always names the program
    // that started last.
    struct Entry {
        const char* key;
        const char* name;
        std::string data;
    };
    const std::string application = lib::UpperCase(lib::AppName);
    const Entry entries[] = {
        {"kivo", nullptr, std::string("URL:") + kScheme + " Protocol"},
        {"kivo", "URL Protocol", ""},
        {"kivo\\shell\\open\\ddeexec", nullptr, "%1"},
        {"kivo\\shell\\open\\ddeexec\\Application", nullptr, application},
        {"kivo\\shell\\open\\ddeexec\\Topic", nullptr, kDdeTopic},
        {"kivo\\Shell\\Open\\Command", nullptr, "\"" + lib::ModulePath + "\" \"%1\""},
    };
    LSTATUS status = RegDeleteTreeA(HKEY_CLASSES_ROOT, kScheme);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    for (const Entry& e : entries) {
        if (status != ERROR_SUCCESS) break;
        win::unique_hkey key;
        status = RegCreateKeyExA(HKEY_CLASSES_ROOT, e.key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
        if (status != ERROR_SUCCESS) break;
        status = RegSetValueExA(key.get(), e.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(e.data.c_str()),
                                static_cast<DWORD>(e.data.size() + 1));
    }
    if (status != ERROR_SUCCESS)
        ReportStatus("InstallAsUrlProtocol - Exception " + win::SystemMessage(static_cast<DWORD>(status)),
                     StatusColour::Progress);
}

void TFkivo::RunJobGuarded() {
    // A request that arrives by DDE while this job pumps messages waits in
    // pendingRequests_ and runs after it, so it never changes this job's values.
    jobRunning_ = true;
    try {
        RunJob();
    } catch (const std::exception& e) {
        ReportStatus(e.what(), StatusColour::Error);
    } catch (...) {
        ReportStatus("Ok\xE4nt fel", StatusColour::Error);
    }
    jobRunning_ = false;
    if (!pendingRequests_.empty() && hwnd_) PostMessageA(hwnd_, WM_RUN_QUEUED, 0, 0);
}

void TFkivo::DDEkivo_ExecuteMacro(const std::vector<std::string>& lines) {
    if (jobRunning_) {
        pendingRequests_.push_back(lines);
        return;
    }
    // A link that arrives after a job ended the program still runs.
    if (!endAfterStartup_) terminated_ = false;
    ResetJob();
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ParseUrl(text);
    if (HasTarget()) RunJobGuarded();
}

void TFkivo::RunQueuedRequests() {
    if (jobRunning_ || pendingRequests_.empty() || endAfterStartup_) return;
    // The job before may have ended the program on success; the next request
    // was accepted while it ran, so it still runs and decides the end itself.
    terminated_ = false;
    std::vector<std::string> lines = std::move(pendingRequests_.front());
    pendingRequests_.pop_front();
    DDEkivo_ExecuteMacro(lines);
    if (!pendingRequests_.empty() && !jobRunning_ && hwnd_) PostMessageA(hwnd_, WM_RUN_QUEUED, 0, 0);
}
