// Sequence numbers in large folders, natively: the time to find the next
// free number among 1,000 and 10,000 numbered files from one listing. With
// --probe also one wildcard search per candidate, for comparison (quadratic:
// seconds at 10,000). Prints times and ratios; never fails on timing.
#include <chrono>
#include <cstdio>
#include <string>

#include "fake_env.h"
#include "uKivo.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double SecondsPerCall(F&& call) {
    // Enough calls for at least 0.2 s, so that small folders measure well.
    int calls = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
        call();
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.2);
    return elapsed / calls;
}

void Fill(testing_support::FakeEnv& env, int files) {
    env.folders.clear();
    for (int k = 1; k <= files; ++k) env.AddFile("C:\\Arkiv\\P-" + lib::ZeroPad(k, 5) + ".doc", 20480);
    // Other documents in the same folder.
    for (int k = 1; k <= files / 10; ++k) env.AddFile("C:\\Arkiv\\Brev " + std::to_string(k) + ".doc", 20480);
}

}  // namespace

int main(int argc, char** argv) {
    const bool probe = argc > 1 && std::string(argv[1]) == "--probe";
    const int sizes[] = {1000, 10000};
    double listing[2] = {}, probing[2] = {};
    testing_support::FakeEnv env;
    for (int i = 0; i < 2; ++i) {
        Fill(env, sizes[i]);
        std::string result;
        listing[i] = SecondsPerCall([&] { result = kivo::EvaluatePlaceholder("%i5", "C:\\Arkiv\\P-%i5.doc", env); });
        if (result != lib::ZeroPad(sizes[i] + 1, 5)) {
            std::printf("unexpected result %s\n", result.c_str());
            return 1;
        }
        std::printf("native  %6d files: listing %10.3f ms", sizes[i], listing[i] * 1e3);
        if (probe) {
            probing[i] =
                SecondsPerCall([&] { testing_support::ProbeSequence(env, "C:\\Arkiv\\", "P-", 5, sizes[i] + 1); });
            std::printf("   one search per number %10.3f ms", probing[i] * 1e3);
        }
        std::printf("\n");
    }
    std::printf("native  ratio 10,000/1,000: listing %.1f (linear: about 10)", listing[1] / listing[0]);
    if (probe) std::printf("   one search per number %.1f", probing[1] / probing[0]);
    std::printf("\n");
    return 0;
}
