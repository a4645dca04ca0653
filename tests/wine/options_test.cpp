// kivo.exe reading its own command line (the raw text, split by kivo itself).
#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

// None of these names a target, so no job starts: the welcome line stays the
// status, and the memo shows only when a log level was given.
TEST(CommandLine, OptionsWithoutTarget) {
    struct Case {
        const char* arguments;
        bool memoVisible;
    } cases[] = {
        {"d \"b=Brev till kund\" Kund=Nils+Berg", false},
        {"\"kivo://?h=C:/x.doc&b=Brev\"", false},  // a URL here is one metadata entry, not a job
        {"l=1 d", true},
        {"--DEBUG", true},
    };
    for (const Case& c : cases) {
        Process kivo = Process::Start(KivoExe(), c.arguments);
        HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
        ASSERT_NE(window, nullptr) << c.arguments;
        ASSERT_TRUE(WaitUntil([&] { return MemoLines(window).size() >= 4; }, 10000)) << c.arguments;
        EXPECT_EQ(StatusText(window), "V\xE4lkommen till kivo.exe, ver 0.7.2.14") << c.arguments;
        EXPECT_EQ(MemoVisible(window), c.memoVisible) << c.arguments;
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(kivo.Wait(10000), 0) << c.arguments;
    }
}
