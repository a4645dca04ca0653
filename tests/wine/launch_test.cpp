// The launching helpers against real programs: fakedoc.exe as the document
// program (plain start, shell association and DDE server), the debug log as
// the only place failures show.
#include <gtest/gtest.h>

#include "fakedoc_setup.h"
#include "harness.h"
#include "uKivo_win.h"
#include "uLib.h"
#include "uLog.h"

using namespace harness;

namespace {

// The log path is built from the module folder, the application name and the computer name, the
// same inputs the logging code gets.
std::string DebugLogPath() { return kivo::DebugFilePath(lib::ModuleFolder, lib::AppName, lib::GetLocalComputerName()); }

class Launch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The static lambda runs the library and log start-up only once in the process, even if
        // the suite is set up again.
        static const bool started = [] {
            lib::LibStartup();
            LogStartup();
            DebugFileOn = true;
            return true;
        }();
        (void)started;
    }

    void SetUp() override {
        // Each test starts at level 0 and remembers the log's current size, so NewLogLines only
        // returns lines written during that test.
        LogLevel = 0;
        MarkLog();
    }
    void TearDown() override { LogLevel = 0; }

    void MarkLog() { logStart_ = ReadFileBytes(DebugLogPath()).size(); }
    // The lines added to the debug log since the last mark.
    std::vector<std::string> NewLogLines() const {
        const std::string bytes = ReadFileBytes(DebugLogPath()).substr(logStart_);
        std::vector<std::string> lines;
        // The text is split at CRLF pairs; a trailing part without CRLF is dropped, so "a\r\nb"
        // yields only "a".
        for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(bytes.substr(start, end - start));
        return lines;
    }

    // Collects what the fake document program reports (open, dde, exec entries), used by the tests
    // to see what was started and delivered.
    fakedoc::Recorder record;
    TempFolder dir{"launch"};

private:
    size_t logStart_ = 0;
};

// OpenMacro("C:\\a.kvd") gives [FileOpen("C:\\a.kvd")], the macro form the DDE tests send and
// expect back.
std::string OpenMacro(const std::string& path) { return "[FileOpen(\"" + path + "\")]"; }

// --- DdeExecute --------------------------------------------------------------

TEST_F(Launch, DdeStartsTheServerOnceAndDeliversEachMacroExactly) {
    // A Windows-1252 letter in the path: the macro must arrive byte for byte.
    const std::string first = dir / "Brev \xE4ndrad.kvd";
    // No server runs yet, so the call has to start one with the given command; exactly one "dde"
    // start entry is then expected.
    kivo::DdeExecute(fakedoc::DdeCommand(), fakedoc::kService, fakedoc::kTopic, OpenMacro(first));

    std::vector<fakedoc::Entry> starts = record.Entries("dde");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, fakedoc::DdeCommand());
    ASSERT_TRUE(record.WaitFor("exec", 1, 10000));
    EXPECT_EQ(record.Entries("exec")[0].text, OpenMacro(first));
    HWND firstWindow = fakedoc::WaitForWindowTitled(fakedoc::WindowTitle(first), 10000);
    ASSERT_NE(firstWindow, nullptr);

    // The server now runs: the next macro goes to it, no second program.
    const std::string second = dir / "Avtal.kvd";
    kivo::DdeExecute(fakedoc::DdeCommand(), fakedoc::kService, fakedoc::kTopic, OpenMacro(second));
    ASSERT_TRUE(record.WaitFor("exec", 2, 10000));
    EXPECT_EQ(record.Entries("dde").size(), 1u);
    const std::vector<fakedoc::Entry> execs = record.Entries("exec");
    ASSERT_EQ(execs.size(), 2u);
    EXPECT_EQ(execs[1].text, OpenMacro(second));
    // The same process id proves the second macro went to the running server.
    EXPECT_EQ(execs[1].pid, starts[0].pid);
    EXPECT_NE(fakedoc::WaitForWindowTitled(fakedoc::WindowTitle(second), 10000), nullptr);
    // DDE failures are logged even at level 0, so an empty log means neither call failed.
    EXPECT_TRUE(NewLogLines().empty());
}

TEST_F(Launch, DdeBringsTheStartedServersWindowForwardByItsName) {
    const std::string doc = dir / "Brev_1.kvd";
    kivo::DdeExecute(fakedoc::DdeCommand(), fakedoc::kService, fakedoc::kTopic, OpenMacro(doc));
    HWND window = fakedoc::WaitForWindowTitled(fakedoc::WindowTitle(doc), 10000);
    ASSERT_NE(window, nullptr);
    // Started minimized and not activated, as a DDE client starts its server.
    EXPECT_TRUE(IsIconic(window));

    // The search text is the file name without extension, upper-cased, "BREV_1" here, since the
    // comparison itself does not upper-case it.
    const std::string name = lib::UpperCase(lib::FileNameWithoutExt(doc));
    EnumWindows(kivo::ActivateWindowByTitle, reinterpret_cast<LPARAM>(name.c_str()));
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(window); }, 5000));
}

TEST_F(Launch, DdeLogsSetLinkWhenNoServerCanBeReached) {
    const std::string plainStart = "\"" + fakedoc::Exe() + "\" no server here";
    const struct {
        std::string application, service, topic;
    } cases[] = {
        {"Z:\\kivo-missing\\nothing.exe", "KIVOMISSING", "Brev"},
        // No application: "service topic" is what gets started, and fails.
        {"", "KIVOMISSING", "Brev"},
        // A program that starts but serves no DDE: one more attempt, then give up.
        {plainStart, "KIVOMISSING", "System"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application);
        MarkLog();
        kivo::DdeExecute(c.application, c.service, c.topic, "[FileOpen(\"x\")]");
        // Each case must log exactly one line, e.g. "DDE-Error, SetLink [KIVOMISSING]Brev".
        EXPECT_EQ(NewLogLines(), std::vector<std::string>{"DDE-Error, SetLink [" + c.service + "]" + c.topic});
    }
    // The application text is a command line, started as given.
    ASSERT_TRUE(record.WaitFor("open", 1, 10000));
    EXPECT_EQ(record.Entries("open")[0].text, plainStart);
    EXPECT_TRUE(record.Entries("exec").empty());
}

TEST_F(Launch, DdeLogsAnExecuteTheServerRefuses) {
    kivo::DdeExecute(fakedoc::DdeCommand(), fakedoc::kService, fakedoc::kTopic, "[Print()]");
    ASSERT_TRUE(record.WaitFor("exec", 1, 10000));
    EXPECT_EQ(record.Entries("exec")[0].text, "[Print()]");
    // The server receives the macro but refuses it, which shows as a single line spelled
    // "DDE-ERROR".
    EXPECT_EQ(NewLogLines(), std::vector<std::string>{"DDE-ERROR, ExecuteMacro: [Print()]"});
}

// --- RunProcess --------------------------------------------------------------

TEST_F(Launch, RunProcessPassesOnlyTheParametersInANewFolder) {
    // Level 2 is needed for the success line checked at the end.
    LogLevel = 2;
    // The folder does not exist beforehand; the started program must still report it as its
    // working folder.
    const std::string folder = dir / "ny\\djupare\\";
    const std::string parameters = "\"C:\\Arkiv\\Brev \xE4.kvt\" /p";
    kivo::RunProcess(fakedoc::Exe(), parameters, folder);

    ASSERT_TRUE(record.WaitFor("open", 1, 10000));
    const fakedoc::Entry entry = record.Entries("open")[0];
    // One blank in front, the program name not repeated.
    EXPECT_EQ(entry.text, " " + parameters);
    EXPECT_EQ(lib::IncludeTrailingBackslash(entry.folder), folder);
    // The logged line is program, two blanks, parameters, one blank, folder.
    EXPECT_EQ(NewLogLines(), std::vector<std::string>{fakedoc::Exe() + "  " + parameters + " " + folder});
}

TEST_F(Launch, RunProcessFailureIsLoggedFromLevelOne) {
    const std::string folder = dir.Path();
    const struct {
        std::string program, parameters;
        int32_t level;
        bool logged;
    } cases[] = {
        {"Z:\\kivo-missing\\visa.exe", "C:\\Arkiv\\Brev.txt", 0, false},
        {"Z:\\kivo-missing\\visa.exe", "C:\\Arkiv\\Brev.txt", 1, true},
        // Without a program the parameters are never taken for one.
        {"", "\"" + fakedoc::Exe() + "\"", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + " level " + std::to_string(c.level));
        MarkLog();
        LogLevel = c.level;
        kivo::RunProcess(c.program, c.parameters, folder);
        // The failure line has no blank between the comma and the folder.
        const std::vector<std::string> expected = {"Error - CreateProcess(" + c.program + ", " + c.parameters + "," +
                                                   folder + ")"};
        EXPECT_EQ(NewLogLines(), c.logged ? expected : std::vector<std::string>{});
    }
    // No case may have started the fake program, not even the one whose parameters name it.
    EXPECT_FALSE(record.WaitFor("open", 1, 1000));
}

TEST_F(Launch, RunProcessWithNothingToStartDoesNothing) {
    LogLevel = 9;
    const std::string folder = dir / "skapas\\inte\\";
    // Program and parameters are only blanks and line breaks: even at level 9 nothing is logged
    // and the folder is not created.
    kivo::RunProcess(" \t", "\r\n ", folder);
    EXPECT_TRUE(NewLogLines().empty());
    EXPECT_FALSE(Exists(folder));
}

// --- ShellOpen ---------------------------------------------------------------

TEST_F(Launch, ShellOpenUsesTheRegisteredCommandAndLogsFromLevelTwo) {
    fakedoc::Associations types;
    ASSERT_TRUE(types.Registered());
    const std::string doc = dir / "Brev.kvt";
    ASSERT_TRUE(WriteFileBytes(doc, "x"));
    LogLevel = 2;
    kivo::ShellOpen(doc, "", dir.Path());

    ASSERT_TRUE(record.WaitFor("open", 1, 10000));
    const fakedoc::Entry entry = record.Entries("open")[0];
    // The registered open command is used, so the recorded text is the quoted program path
    // followed by the quoted document.
    EXPECT_EQ(entry.text, "\"" + fakedoc::Exe() + "\" \"" + doc + "\"");
    EXPECT_EQ(lib::IncludeTrailingBackslash(entry.folder), dir.Path());
    const std::vector<std::string> lines = NewLogLines();
    ASSERT_EQ(lines.size(), 1u);
    // After the head comes the ShellExecute result, which is above 32 on success.
    const std::string head = doc + " pars= dir=" + dir.Path() + " return>32=";
    ASSERT_EQ(lines[0].substr(0, head.size()), head);
    EXPECT_GT(std::stoi(lines[0].substr(head.size())), 32);
}

TEST_F(Launch, ShellOpenStartsAProgramWithItsParameters) {
    // Only the end of the recorded text is checked, since what the shell puts before the
    // parameters is not fixed here.
    kivo::ShellOpen(fakedoc::Exe(), "\"C:\\Arkiv\\Brev 1.kvt\" /x", dir.Path());
    ASSERT_TRUE(record.WaitFor("open", 1, 10000));
    const fakedoc::Entry entry = record.Entries("open")[0];
    const std::string tail = "\"C:\\Arkiv\\Brev 1.kvt\" /x";
    ASSERT_GE(entry.text.size(), tail.size());
    EXPECT_EQ(entry.text.substr(entry.text.size() - tail.size()), tail);
    EXPECT_EQ(lib::IncludeTrailingBackslash(entry.folder), dir.Path());
    EXPECT_TRUE(NewLogLines().empty());
}

TEST_F(Launch, ShellOpenFailureShowsOnlyFromLevelTwo) {
    const std::string missing = dir / "saknas.kvt";
    // At level 1 the failed open leaves no line; at level 2 it logs a result of 32 or less.
    LogLevel = 1;
    kivo::ShellOpen(missing, "", dir.Path());
    EXPECT_TRUE(NewLogLines().empty());

    LogLevel = 2;
    kivo::ShellOpen(missing, "", dir.Path());
    const std::vector<std::string> lines = NewLogLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = missing + " pars= dir=" + dir.Path() + " return>32=";
    ASSERT_EQ(lines[0].substr(0, head.size()), head);
    EXPECT_LE(std::stoi(lines[0].substr(head.size())), 32);
}

// --- ActivateWindowByTitle ---------------------------------------------------

class Activate : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc{};
        // DefWindowProcA is enough, since the tests only minimize, restore and compare windows.
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KivoActivateTest";
        RegisterClassA(&wc);
    }

    // A minimized top-level window of this process with the given title.
    HWND MinimizedWindow(const std::string& title) {
        HWND hwnd = CreateWindowExA(0, "KivoActivateTest", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
        windows_.push_back(hwnd);
        // Shown minimized without taking activation, so a restore is visible through IsIconic.
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        return hwnd;
    }

    void TearDown() override {
        // Each window made by the test is destroyed, so later cases and tests do not find it.
        for (HWND hwnd : windows_) DestroyWindow(hwnd);
    }

private:
    std::vector<HWND> windows_;
};

TEST_F(Activate, RestoresWindowsWhoseUpperCasedTitleContainsTheText) {
    // 248 x's plus "report" end at character 254, which still matches; one more x moves the last
    // letter to 255, which does not.
    const std::string x248(248, 'x');
    const struct {
        std::string title, search;
        bool restored;
    } cases[] = {
        {"report.doc - Word", "REPORT", true},
        {"report.doc - Word", "report", false},  // the caller upper-cases, the comparison does not
        {"report.doc - Word", "", false},
        {"report.doc - Word", "REPORT.DOC - WORD!", false},
        {"\xE4rende_\xF6vrigt.doc - Word", "\xC4RENDE_\xD6VRIGT", true},  // by the locale, not A-Z only
        {x248 + "report", "REPORT", true},                                // ends at character 254
        {x248 + "xreport", "REPORT", false},                              // the last letter is beyond 254
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.substr(0, 40) + " / " + c.search);
        HWND window = MinimizedWindow(c.title);
        ASSERT_TRUE(IsIconic(window));
        // The callback returns TRUE whether or not it matched, so enumeration always continues.
        EXPECT_TRUE(kivo::ActivateWindowByTitle(window, reinterpret_cast<LPARAM>(c.search.c_str())));
        EXPECT_EQ(!IsIconic(window), c.restored);
        if (c.restored) {
            // Only a restored window must also have become the foreground window.
            EXPECT_EQ(GetForegroundWindow(), window);
        }
    }
}

TEST_F(Activate, EnumerationReachesEveryMatchingWindow) {
    HWND first = MinimizedWindow("kivoaktiv-1.doc - Word");
    HWND other = MinimizedWindow("annat.doc - Word");
    // The text may sit anywhere in the title, and the lower-case first title matches once
    // upper-cased.
    HWND second = MinimizedWindow("Kopia av KIVOAKTIV-1.doc - Word");
    const std::string search = "KIVOAKTIV-1";
    // EnumWindows returns TRUE because the callback never stops it, so both matching windows are
    // restored and the other stays minimized.
    EXPECT_TRUE(EnumWindows(kivo::ActivateWindowByTitle, reinterpret_cast<LPARAM>(search.c_str())));
    EXPECT_FALSE(IsIconic(first));
    EXPECT_FALSE(IsIconic(second));
    EXPECT_TRUE(IsIconic(other));
}

}  // namespace
