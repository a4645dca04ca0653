// kivo.exe started as a process: its window, caption and welcome lines.
#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

// The window is found by the start of its caption. The welcome lines are checked from the end of
// the memo.
TEST(App, StartsWithCaptionAndWelcomeLines) {
    TempFolder dir;
    Process kivo = Process::Start(KivoExe(), "");
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowText(window), "kivo v0.7.2.14");
    // The memo fills after the window appears, so the test waits for at least four lines before
    // reading them.
    ASSERT_TRUE(WaitUntil([&] { return MemoLines(window).size() >= 4; }, 10000));
    const std::vector<std::string> lines = MemoLines(window);
    EXPECT_EQ(lines.back(), "https://kivo.example.se/");
    EXPECT_EQ(lines[lines.size() - 2], "Usage: kivo.exe [options]  eller  kivo://?[options]");
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 4], "V\xE4lkommen till kivo.exe, ver 0.7.2.14");
    EXPECT_EQ(StatusText(window), "V\xE4lkommen till kivo.exe, ver 0.7.2.14");
    EXPECT_TRUE(MemoVisible(window));
    PostMessageA(window, WM_CLOSE, 0, 0);
    // Closing with WM_CLOSE must end the process with exit code 0 within ten seconds.
    EXPECT_EQ(kivo.Wait(10000), 0);
}
