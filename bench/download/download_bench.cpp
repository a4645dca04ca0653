// Download rate of the template client: fetches one URL through HttpCli a few
// times and prints the best rate. scripts/bench-download compares it with curl.
#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kivo_http_win.h"

namespace {

// The window's part, without a window: messages are pumped, nothing ends.
class BenchHost : public DownloadHost {
public:
    void ReportStatus(const std::string&) override {}
    void ProcessMessages() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    bool Terminated() override { return false; }
};

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The floor: WinINet alone, reading into one reused buffer.
bool RawGet(const std::string& url, size_t& bytes) {
    HINTERNET root = InternetOpenA(HttpCli::Agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET file =
        InternetOpenUrlA(root, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    bytes = 0;
    std::string buffer(1024 * 1024, '\0');
    DWORD read = 0;
    bool ok = file != nullptr;
    while (ok && (ok = InternetReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) && read > 0)
        bytes += read;
    if (file) InternetCloseHandle(file);
    InternetCloseHandle(root);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: download_bench URL [RUNS]\n");
        return 2;
    }
    const std::string url = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    BenchHost host;
    double best = 0;
    size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
        HttpCli client;
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        const bool ok = client.Get(url, host);
        QueryPerformanceCounter(&end);
        if (!ok) {
            std::fprintf(stderr, "%d: %s\n", client.StatusCode(), client.ReasonPhrase().c_str());
            return 1;
        }
        const double seconds = Seconds(start, end);
        bytes = client.RcvdData().size();
        if (best == 0 || seconds < best) best = seconds;
    }
    double raw = 0;
    for (int i = 0; i < runs; ++i) {
        size_t rawBytes = 0;
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        const bool ok = RawGet(url, rawBytes);
        QueryPerformanceCounter(&end);
        if (!ok || rawBytes != bytes) return 1;
        const double seconds = Seconds(start, end);
        if (raw == 0 || seconds < raw) raw = seconds;
    }
    // One line for the script: bytes, then the best seconds of HttpCli and of
    // WinINet alone.
    std::printf("%zu %.6f %.6f\n", bytes, best, raw);
    return 0;
}
