// The main window TFkivo: status reporting, the job request and the launcher
// core that runs on it (options, job, DDE entry, finishing timer).
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kivo_job.h"
#include "kivo_main.h"
#include "win_util.h"

enum class StatusColour { Progress, Warning, Error };

class DdeServer;

class TFkivo {
public:
    TFkivo();
    ~TFkivo();
    TFkivo(const TFkivo&) = delete;
    TFkivo& operator=(const TFkivo&) = delete;

    // Creates the window from its design and runs FormCreate.
    bool Create(HINSTANCE instance);
    // Runs the message loop until the application is asked to end.
    int Run();

    void ReportStatus(const std::string& text, StatusColour colour);
    bool HasTarget() const { return Job.HasTarget(); }
    void ResetJob();
    void ProcessMessages();
    // Asks the application to end; takes effect when the message loop regains control.
    void Terminate();
    bool Terminated() const { return terminated_; }

    void ReadCommandLine();
    void ParseUrl(const std::string& text);
    void RegisterProtocol();
    void RunJob();
    void DDEkivo_ExecuteMacro(const std::vector<std::string>& lines);
    void TimerTimer();

    HWND Handle() const { return hwnd_; }
    kivo::JobRequest Job;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void FormCreate();
    void FormDestroy();
    void Layout();
    void AppendMemo(const std::string& text);
    void HideMemo();
    void RunJobGuarded();
    void RunQueuedRequests();
    bool WaitForLateRequest(DWORD milliseconds);
    void StartTimer();
    void StopTimer();
    bool TimerRunning() const { return timerRunning_; }

    // Job steps (kivo_job_win.cpp).
    bool OpenDocument(const std::string& targetPath, const kivo::FileAssociation& association);
    void WriteSidecar(const std::string& targetPath, const std::string& extension);
    bool ShowDocumentDialog(const std::string& rootFolder, std::string& targetPath);
    void WriteWindowsProperties(const std::string& workingCopy);
    void FillWordBookmarks(const std::string& workingCopy);
    bool DownloadTemplate(const std::string& url, const std::string& target);
    static std::string DisplayUrl(const std::string& url);

    HWND hwnd_ = nullptr;
    HWND Mlog = nullptr;
    HWND Pstatus = nullptr;
    win::unique_gdi font_;
    win::unique_gdi whiteBrush_;
    win::unique_gdi statusBrush_;
    COLORREF statusColour_ = 0;
    bool terminated_ = false;
    bool endAfterStartup_ = false;
    bool timerRunning_ = false;
    bool jobRunning_ = false;
    std::deque<std::vector<std::string>> pendingRequests_;
    std::unique_ptr<DdeServer> dde_;

    friend class DdeServer;
    friend class JobRunner;
};

extern TFkivo* Fkivo;

kivo::FileAssociation ReadAssociation(const std::string& extension);
