// What a document job costs end to end, run under Windows (or Wine) against
// kivo.exe as a separate process. Prints medians and ratios; never fails on
// timing, only when a job does not produce its document.
//
//   a. a whole job for a 10 MB template against a plain CopyFile of it
//   b. kivo.exe start-up to its idle window against a minimal Win32 program
//   c. a kivo:// link handed to the shell, served by a warm instance, against
//      the same job started directly with command-line options
//
// kivo.exe comes from the first argument or KIVO_EXE; BENCH_RUNS sets the
// number of runs per measurement (default 5). The same exe doubles as the
// document program of the benchmark's file type (--noop) and as the minimal
// window (--minimal-window).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"

using namespace harness;

namespace {

const char kKivoTitle[] = "kivo v0.7.2.14";
const char kWelcomeLastLine[] = "https://kivo.example.se/";
const char kExtension[] = ".kvb";
const char kTypeName[] = "kivo.benchdoc";
const char kMinimalClass[] = "KivoBenchMinimal";
const DWORD kTimeout = 30000;

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Polls tighter than harness::WaitUntil: the waits here are what is timed.
bool PollUntil(const std::function<bool()>& pred, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(1);
    }
    return true;
}

bool HasSize(const std::string& path, ULONGLONG size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    return ((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) == size;
}

std::string ThisExe() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string ExeName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

std::string SystemFolder() {
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\";
}

// A path as a kivo:// link carries it.
std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Bytes that no layer can shortcut by compressing or deduplicating them.
std::string Filler(size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The benchmark's file type: opening a document runs this exe with --noop,
// which ends at once, so kivo ends after each job as with a real program.
class BenchType {
public:
    BenchType() {
        Remove();
        const std::string command = "\"" + ThisExe() + "\" --noop \"%1\"";
        if (!harness::SetClassesRootDefault(kExtension, kTypeName) ||
            !harness::SetClassesRootDefault(std::string(kTypeName) + "\\shell\\open\\command", command))
            throw std::runtime_error("cannot register the benchmark's file type");
    }
    ~BenchType() { Remove(); }
    BenchType(const BenchType&) = delete;
    BenchType& operator=(const BenchType&) = delete;

private:
    static void Remove() {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kExtension);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, kExtension);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kTypeName);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, kTypeName);
    }
};

// Every kivo run gets a temporary folder of its own: the working copy is
// named by the second, so two jobs within one second would collide in a
// shared one. Removed with what the job left there.
struct KivoTemp {
    TempFolder folder{"kivo-bench-tmp"};
    std::vector<std::string> Env() const {
        const std::string path = folder.Path().substr(0, folder.Path().size() - 1);
        return {"TEMP=" + path, "TMP=" + path};
    }
};

// The document program kivo started (this exe, --noop) ends by itself; this
// only makes sure none is left behind.
void EndOpeners(const Process& kivo) { EndChildProcesses(kivo.Id(), ExeName(ThisExe())); }

bool KivoWelcomeShown(HWND window) {
    const std::vector<std::string> lines = MemoLines(window);
    return !lines.empty() && lines.back() == kWelcomeLastLine;
}

// Starts kivo.exe without a job and waits until its window shows the welcome
// lines; returns the window (nullptr when it never got there).
HWND StartIdleKivo(const std::string& kivoExe, const KivoTemp& temp, Process& kivo) {
    kivo = Process::Start(kivoExe, "", "", temp.Env());
    WaitForInputIdle(kivo.Handle(), kTimeout);
    HWND window = nullptr;
    PollUntil(
        [&] {
            if (!window) window = FindWindowA(nullptr, kKivoTitle);
            return window && KivoWelcomeShown(window);
        },
        kTimeout);
    return window && KivoWelcomeShown(window) ? window : nullptr;
}

void StopKivo(Process& kivo, HWND window) {
    if (window && IsWindow(window)) CloseKivo(window);
    if (kivo.Wait(10000) < 0) TerminateProcess(kivo.Handle(), 1);
    kivo.Wait(5000);
}

std::string JobArguments(const std::string& templatePath, const std::string& name, const std::string& root,
                         const std::string& subfolder) {
    return "\"f=" + templatePath + "\" \"h=" + name + "\" \"r=" + root + "\" \"a=" + subfolder + "\"";
}

void PrintRatio(const char* label, double seconds, const char* baseLabel, double baseSeconds) {
    std::printf("  %-34s %9.1f ms\n", label, seconds * 1e3);
    std::printf("  %-34s %9.1f ms\n", baseLabel, baseSeconds * 1e3);
    std::printf("  %-34s %9.2f\n", "ratio", baseSeconds > 0 ? seconds / baseSeconds : 0.0);
}

// a. A whole job for a large template, process start to process end with the
// document in place, against CopyFile of the same file on the same disk.
bool BenchJob(const std::string& kivoExe, int runs) {
    const size_t size = 10 * 1024 * 1024;
    TempFolder work{"kivo-bench-job"};
    const std::string templatePath = work / "mall10.dot";
    if (!WriteFileBytes(templatePath, Filler(size))) throw std::runtime_error("cannot write " + templatePath);

    std::vector<double> copies;
    for (int i = 0; i < runs; ++i) {
        const std::string target = work / "copy.kvb";
        const double start = Now();
        const BOOL copied = CopyFileA(templatePath.c_str(), target.c_str(), TRUE);
        copies.push_back(Now() - start);
        if (!copied) throw std::runtime_error("CopyFile failed: " + std::to_string(GetLastError()));
        DeleteFileA(target.c_str());
    }

    std::vector<double> jobs, inPlace;
    for (int i = 0; i < runs; ++i) {
        KivoTemp temp;
        const std::string name = "job" + std::to_string(i) + kExtension;
        const std::string document = work / ("A\\" + name);
        const double start = Now();
        Process kivo = Process::Start(kivoExe, JobArguments(templatePath, name, work.Path(), "A"), "", temp.Env());
        // Where the time goes: the document in place, then the process's end.
        double placed = 0;
        PollUntil(
            [&] {
                if (!placed && HasSize(document, size)) placed = Now() - start;
                return !kivo.Running();
            },
            kTimeout * 2);
        const int code = kivo.Wait(0);
        const double seconds = Now() - start;
        EndOpeners(kivo);
        if (code < 0 || !HasSize(document, size)) {
            std::printf("a. run %d: the job did not end with %s in place (exit %d)\n", i + 1, document.c_str(), code);
            if (HWND window = FindWindowA(nullptr, kKivoTitle)) CloseKivo(window);
            return false;
        }
        jobs.push_back(seconds);
        inPlace.push_back(placed);
    }
    std::printf("a. whole job, 10 MB template (median of %d)\n", runs);
    PrintRatio("kivo.exe f=... h=x.kvb r=... a=...", Median(jobs), "CopyFile of the same file", Median(copies));
    std::printf("  %-34s %9.1f ms  (part of the whole job)\n", "kivo.exe to the document in place",
                Median(inPlace) * 1e3);
    return true;
}

// b. Process start to an idle window showing its content.
bool BenchStartup(const std::string& kivoExe, int runs) {
    std::vector<double> kivos, minimals;
    for (int i = 0; i < runs; ++i) {
        KivoTemp temp;
        Process kivo;
        const double start = Now();
        HWND window = StartIdleKivo(kivoExe, temp, kivo);
        const double seconds = Now() - start;
        StopKivo(kivo, window);
        if (!window) {
            std::printf("b. run %d: kivo.exe never showed its welcome lines\n", i + 1);
            return false;
        }
        kivos.push_back(seconds);
    }
    for (int i = 0; i < runs; ++i) {
        const double start = Now();
        Process minimal = Process::Start(ThisExe(), "--minimal-window");
        WaitForInputIdle(minimal.Handle(), kTimeout);
        HWND window = nullptr;
        PollUntil(
            [&] {
                window = FindWindowA(kMinimalClass, nullptr);
                return window && IsWindowVisible(window);
            },
            kTimeout);
        const double seconds = Now() - start;
        if (window) PostMessageA(window, WM_CLOSE, 0, 0);
        if (minimal.Wait(10000) < 0) TerminateProcess(minimal.Handle(), 1);
        if (!window) {
            std::printf("b. run %d: the minimal window never showed\n", i + 1);
            return false;
        }
        minimals.push_back(seconds);
    }
    std::printf("b. start-up to an idle window (median of %d)\n", runs);
    PrintRatio("kivo.exe, welcome lines shown", Median(kivos), "minimal Win32 window", Median(minimals));
    return true;
}

// c. A kivo:// link through the shell to a warm instance, against the same job
// on the command line; both timed to the document in place.
bool BenchLink(const std::string& kivoExe, int runs) {
    const size_t size = 64 * 1024;
    TempFolder work{"kivo-bench-link"};
    const std::string templatePath = work / "mall.dot";
    if (!WriteFileBytes(templatePath, Filler(size))) throw std::runtime_error("cannot write " + templatePath);
    const std::string start = SystemFolder() + "start.exe";

    std::vector<double> links;
    for (int i = 0; i < runs; ++i) {
        // A warm instance ends after its job: a fresh one per run, idle first.
        KivoTemp temp;
        Process kivo;
        HWND window = StartIdleKivo(kivoExe, temp, kivo);
        if (!window) {
            StopKivo(kivo, nullptr);
            std::printf("c. run %d: the warm instance never became idle\n", i + 1);
            return false;
        }
        const std::string name = "link" + std::to_string(i) + kExtension;
        const std::string document = work / ("L\\" + name);
        const std::string url =
            "kivo://?f=" + Slashed(templatePath) + "&h=" + name + "&r=" + Slashed(work.Path()) + "&a=L";
        const double t0 = Now();
        Process shell = Process::Start(start, "\"" + url + "\"");
        const bool placed = PollUntil([&] { return HasSize(document, size); }, kTimeout * 2);
        const double seconds = Now() - t0;
        // The instance ends after the job; the shell's start.exe may linger
        // on the ended DDE conversation and is not part of the measurement.
        const bool ended = kivo.Wait(kTimeout) >= 0;
        EndOpeners(kivo);
        if (shell.Wait(1000) < 0) TerminateProcess(shell.Handle(), 1);
        shell.Wait(5000);
        if (!ended) StopKivo(kivo, FindWindowA(nullptr, kKivoTitle));
        if (!placed) {
            std::printf("c. run %d: the link did not put %s in place\n", i + 1, document.c_str());
            return false;
        }
        links.push_back(seconds);
    }

    std::vector<double> directs;
    for (int i = 0; i < runs; ++i) {
        KivoTemp temp;
        const std::string name = "direct" + std::to_string(i) + kExtension;
        const std::string document = work / ("D\\" + name);
        const double t0 = Now();
        Process kivo = Process::Start(kivoExe, JobArguments(templatePath, name, work.Path(), "D"), "", temp.Env());
        const bool placed = PollUntil([&] { return HasSize(document, size); }, kTimeout * 2);
        const double seconds = Now() - t0;
        const bool ended = kivo.Wait(kTimeout) >= 0;
        EndOpeners(kivo);
        if (!ended) StopKivo(kivo, FindWindowA(nullptr, kKivoTitle));
        if (!placed) {
            std::printf("c. run %d: the direct job did not put %s in place\n", i + 1, document.c_str());
            return false;
        }
        directs.push_back(seconds);
    }
    std::printf(
        "c. link to a warm instance vs. direct start, 64 KB template, to the document in place (median of %d)\n", runs);
    PrintRatio("start.exe \"kivo://?...\" (warm)", Median(links), "kivo.exe f=... (process start)", Median(directs));
    return true;
}

LRESULT CALLBACK MinimalProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// The floor for start-up: a window, shown, idle until closed.
int MinimalWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MinimalProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kMinimalClass;
    if (!RegisterClassA(&wc)) return 1;
    HWND window = CreateWindowA(kMinimalClass, "minimal", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--noop") return 0;
    if (mode == "--minimal-window") return MinimalWindow();

    const std::string kivoExe = argc > 1 ? WinPath(argv[1]) : KivoExe();
    if (kivoExe.empty() || !Exists(kivoExe)) {
        std::fprintf(stderr, "usage: kivo_bench_job KIVO_EXE   (or set KIVO_EXE)\n");
        return 2;
    }
    const char* runsText = std::getenv("BENCH_RUNS");
    const int runs = std::max(1, runsText ? std::atoi(runsText) : 5);
    if (FindWindowA(nullptr, kKivoTitle)) {
        std::fprintf(stderr, "a kivo.exe is running; close it first (links would reach it)\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("kivo.exe: %s\n", kivoExe.c_str());
    try {
        BenchType type;
        bool ok = BenchJob(kivoExe, runs);
        ok = BenchStartup(kivoExe, runs) && ok;
        ok = BenchLink(kivoExe, runs) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
