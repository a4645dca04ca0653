// Sequence numbers in large folders on Windows: real files in a temporary
// folder, found through the system's directory listing. Prints the time for
// 1,000 and 10,000 numbered files and their ratio; never fails on timing.
#include <windows.h>

#include <cstdio>
#include <string>

#include "uKivo_win.h"
#include "uLib.h"

namespace {

// Seconds from the performance counter; its origin is arbitrary, so only differences between two
// calls mean anything.
double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Creates P-00001.doc style files for every number from `from` to `to` inclusive, returning false
// at the first file that cannot be created and leaving the earlier ones in place.
bool AddFiles(const std::string& folder, int from, int to) {
    for (int k = from; k <= to; ++k) {
        const std::string path = folder + "P-" + lib::ZeroPad(k, 5) + ".doc";
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        WriteFile(file, "x", 1, &written, nullptr);  // an empty file would count as free
        CloseHandle(file);
    }
    return true;
}

// Deletes only the plain files directly inside folder, which must end in a backslash, skipping
// directory entries such as "." and "..", then removes the folder itself.
void RemoveAll(const std::string& folder) {
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + data.cFileName).c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps concurrent runs in separate folders; the trailing backslash lets file
    // names be appended directly.
    const std::string folder = std::string(temp) + "kivo-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        std::printf("cannot create %s\n", folder.c_str());
        return 1;
    }
    kivo::WinPlaceholderEnv env;
    const std::string context = folder + "P-%i5.doc";
    const int sizes[] = {1000, 10000};
    double seconds[2] = {};
    int made = 0, status = 0;
    for (int i = 0; i < 2 && status == 0; ++i) {
        // Starting at made + 1 adds only the missing files, so the second round creates 1001 to
        // 10000 on top of the first 1000.
        if (!AddFiles(folder, made + 1, sizes[i])) {
            std::printf("cannot create the files\n");
            status = 1;
            break;
        }
        made = sizes[i];
        std::string result;
        int calls = 0;
        const double start = Now();
        // Repeats for at least 0.5 s and divides the total time by the call count, e.g. 0.5 s over
        // 250 calls gives 2 ms per call.
        do {
            result = kivo::EvaluatePlaceholder("%i5", context, env);
            ++calls;
        } while (Now() - start < 0.5);
        seconds[i] = (Now() - start) / calls;
        // With 1000 files present the next free number is 1001, padded to "01001".
        if (result != lib::ZeroPad(sizes[i] + 1, 5)) {
            std::printf("unexpected result %s\n", result.c_str());
            status = 1;
        }
        std::printf("windows %6d files: listing %10.3f ms\n", sizes[i], seconds[i] * 1e3);
    }
    if (status == 0)
        std::printf("windows ratio 10,000/1,000: listing %.1f (linear: about 10)\n", seconds[1] / seconds[0]);
    // Flushed so that the timings are out before the deletion of up to 10,000 files.
    std::fflush(stdout);
    RemoveAll(folder);
    return status;
}
