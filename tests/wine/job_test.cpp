// The document job end to end: kivo.exe run as a process on real files, the
// document opened by the fake document program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "fakedoc_setup.h"
#include "harness.h"

using namespace harness;

namespace {

// Wraps one name=value pair in double quotes and adds a trailing blank, so pairs can be
// concatenated into one command-line tail and a value with blanks stays one argument; Arg("h",
// "Brev-$i2.kvt") gives "\"h=Brev-$i2.kvt\" ".
std::string Arg(const std::string& name, const std::string& value) { return "\"" + name + "=" + value + "\" "; }

// Files of a folder (names only), sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    // The pattern is folder plus "*", so the folder must end in a backslash, as TempFolder paths
    // and the "A\\" form below do; when nothing is found, or the folder is absent, the list stays
    // empty.
    win::unique_hfind find(FindFirstFileA((folder + "*").c_str(), &data));
    if (!find) return names;
    do {
        // Skipping directories also drops the "." and ".." entries, so only plain files are
        // counted.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileA(find.get(), &data));
    // Sorting makes the result independent of the order in which the find calls return names.
    std::sort(names.begin(), names.end());
    return names;
}

// Three scratch folders per test, each removed at destruction; the template's bytes include a
// Windows-1252 letter and are compared byte for byte by the tests.
struct Workspace {
    TempFolder root{"root"};
    TempFolder temp{"temp"};
    TempFolder templates{"mall"};
    std::string templateFile = templates / "mall.dot";
    Workspace() { WriteFileBytes(templateFile, "MALL\r\ninneh\xE5ll"); }

    // kivo.exe with its own temporary folder, so that working copies can be seen.
    Process Run(const std::string& args) const {
        // TEMP and TMP get the temp folder without its final backslash; the working copies then
        // land where FilesIn can list them.
        const std::string t = temp.Path().substr(0, temp.Path().size() - 1);
        return Process::Start(KivoExe(), args, "", {"TEMP=" + t, "TMP=" + t});
    }
};

// Every line, the last included, is followed by "\n", so a search for text plus "\n" only matches
// text that ends a memo line.
std::string MemoText(HWND window) {
    std::string memo;
    for (const std::string& line : MemoLines(window)) memo += line + "\n";
    return memo;
}

// Runs a job that must stop with the given line (its memo lines joined by
// "\n") and leave the program open; returns the memo.
std::string FailingJob(const Workspace& w, const std::string& args, const std::string& line) {
    Process kivo = w.Run(args);
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    if (!window) return "<no window>";
    // The wait's result is ignored: if the line never comes, the memo is still returned and the
    // caller's expectation reports it.
    WaitUntil([&] { return MemoText(window).find(line) != std::string::npos; }, 20000);
    // The short pause lets lines written right after the awaited one reach the memo before it is
    // read for the last time.
    Sleep(300);
    const std::string memo = MemoText(window);
    EXPECT_TRUE(kivo.Running()) << "a failed job leaves the window open";
    // Close is only posted; should the process outlive the ten-second wait, the Process destructor
    // kills it.
    PostMessageA(window, WM_CLOSE, 0, 0);
    kivo.Wait(10000);
    return memo;
}

}  // namespace

TEST(Job, LocalTemplateToArchivePlaceOpenedByShell) {
    Workspace w;
    fakedoc::Recorder record;
    fakedoc::Associations types;
    ASSERT_TRUE(types.Registered());
    // An existing Brev-01.kvt takes the first number, so the expected target below is Brev-02.kvt.
    CreateDirectoryA((w.root / "Kunder").c_str(), nullptr);
    WriteFileBytes(w.root / "Kunder\\Brev-01.kvt", "earlier");

    // The last pairs are unquoted metadata; "Nils+Berg" is expected in the .md file as "Nils
    // Berg", and Keywords lists the values 12 and 7 with a trailing ", ".
    Process kivo = w.Run(Arg("f", w.templateFile) + Arg("h", "Brev-$i2.kvt") + Arg("r", w.root.Path()) +
                         Arg("a", "Kunder;Annat") + "md=1 wm=1 Projekt=12 Dokumentnr=7 \"Kund=Nils+Berg\"");
    EXPECT_EQ(kivo.Wait(30000), 0) << "a shell launch ends the program at once";

    const std::string target = w.root / "Kunder\\Brev-02.kvt";
    EXPECT_EQ(ReadFileBytes(target), "MALL\r\ninneh\xE5ll");
    EXPECT_EQ(ReadFileBytes(w.root / "Kunder\\Brev-01.kvt"), "earlier");
    EXPECT_EQ(ReadFileBytes(target + ".md"),
              "[Settings]\r\nFormat=Win\r\n[Document]\r\nDocType=.kvt\r\n[Metadata]\r\nProjekt=12\r\n"
              "Dokumentnr=7\r\nKund=Nils Berg\r\nKeywords=12, 7, \r\n");

    // The working copy stays in the temporary folder, named by the time stamp.
    const std::vector<std::string> work = FilesIn(w.temp.Path());
    ASSERT_EQ(work.size(), 1u);
    // The name must have the length of "yymmdd-hhmmss.kvt", 17 characters, with the hyphen at
    // index 6.
    EXPECT_EQ(work[0].size(), std::string("240131-154502.kvt").size());
    EXPECT_EQ(work[0].substr(6, 1), "-");
    EXPECT_EQ(ReadFileBytes(w.temp / work[0]), "MALL\r\ninneh\xE5ll");

    // The open command's quoted program path reached the shell without quotes.
    ASSERT_TRUE(record.WaitFor("open", 1, 10000));
    const fakedoc::Entry opened = record.Entries("open")[0];
    EXPECT_NE(opened.text.find("\"" + target + "\""), std::string::npos) << opened.text;
    // The recorded folder lacks a trailing backslash, so one is added before comparing.
    EXPECT_EQ(opened.folder + "\\", w.root / "Kunder\\");
}

TEST(Job, ExistingNameGetsNumberSuffix) {
    Workspace w;
    fakedoc::Recorder record;
    fakedoc::Associations types;
    WriteFileBytes(w.root / "Fast.kvt", "one");
    WriteFileBytes(w.root / "Fast_1.kvt", "two");
    // Only a full target path is given, with no root; with Fast.kvt and Fast_1.kvt taken, the
    // expected copy is Fast_2.kvt.
    Process kivo = w.Run(Arg("f", w.templateFile) + Arg("h", w.root / "Fast.kvt"));
    EXPECT_EQ(kivo.Wait(30000), 0);
    EXPECT_EQ(ReadFileBytes(w.root / "Fast.kvt"), "one");
    EXPECT_EQ(ReadFileBytes(w.root / "Fast_1.kvt"), "two");
    EXPECT_EQ(ReadFileBytes(w.root / "Fast_2.kvt"), "MALL\r\ninneh\xE5ll");
}

TEST(Job, DdeLaunchBringsTheDocumentWindowForward) {
    Workspace w;
    fakedoc::Recorder record;
    fakedoc::Associations types;
    Process kivo =
        w.Run(Arg("f", w.templateFile) + Arg("h", "Rapport.kvd") + Arg("r", w.root.Path()) + Arg("a", "Projekt"));
    const std::string target = w.root / "Projekt\\Rapport.kvd";
    // The .kvd type is reached through DDE, so the recorder sees an execute macro naming the
    // target rather than an open.
    ASSERT_TRUE(record.WaitFor("exec", 1, 20000));
    EXPECT_EQ(record.Entries("exec")[0].text, "[FileOpen(\"" + target + "\")]");
    HWND document = fakedoc::WaitForWindowTitled(fakedoc::WindowTitle(target), 10000);
    ASSERT_NE(document, nullptr);
    // Checked while the document window is already up, so the program must still be alive at that
    // moment.
    EXPECT_TRUE(kivo.Running()) << "the finishing timer ends the program, two seconds later";
    EXPECT_EQ(kivo.Wait(15000), 0);
    // After kivo has ended, the document window must be the foreground window.
    EXPECT_EQ(GetForegroundWindow(), document);
}

TEST(Job, FailuresLeaveARedLineAndNothingLost) {
    Workspace w;
    fakedoc::Associations types;
    WriteFileBytes(w.root / "fil.txt", "a file, not a folder");
    CreateDirectoryA((w.root / "Mapp.kvt").c_str(), nullptr);
    const std::string missing = w.templates / "saknas.dot";
    struct Case {
        std::string args;
        std::string line;
    } cases[] = {
        {Arg("f", missing) + Arg("h", "x.kvt") + Arg("r", w.root.Path()), "Mallfilen saknas? " + missing},
        {Arg("f", w.templateFile) + Arg("h", "x.kvt") + Arg("r", w.root / "fil.txt\\under"),
         "Rootkatalog? " + w.root / "fil.txt\\under"},
        {Arg("h", "x.kvt"), "Rootkatalog saknas"},
        {Arg("f", w.templateFile) + Arg("h", "x.kvt") + Arg("r", w.root.Path()) + Arg("a", "fil.txt"),
         "Katalog f\xF6r handling? " + w.root / "fil.txt\\"},
        {Arg("f", w.templateFile) + Arg("h", "y.nix") + Arg("r", w.root.Path()) + Arg("a", "A"),
         "Saknar program f\xF6r:\n" + w.root / "A\\y.nix"},
        {Arg("f", w.templateFile) + Arg("h", "x.exe") + Arg("r", w.root.Path()),
         "Otill\xE5ten dokumenttyp, inget skapas: x.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The wait requires the whole line to end there, not just a prefix of a longer line.
        const std::string memo = FailingJob(w, c.args, c.line + "\n");
        EXPECT_NE(memo.find(c.line + "\n"), std::string::npos) << memo;
    }
    // The cases that treat fil.txt as a folder must leave its content untouched.
    EXPECT_EQ(ReadFileBytes(w.root / "fil.txt"), "a file, not a folder");
    // The "y.nix" case found no program, yet its document stays in folder A as the only file.
    EXPECT_EQ(FilesIn(w.root / "A\\"), std::vector<std::string>{"y.nix"}) << "the document stays in place";
}

TEST(Job, TargetThatExistsIsNeverOverwritten) {
    Workspace w;
    fakedoc::Associations types;
    // A folder with the document's name does not count as a taken name, so the
    // copy into place is tried and must fail without touching anything.
    CreateDirectoryA((w.root / "Mapp.kvt").c_str(), nullptr);
    // A file inside the folder shows whether the failed copy touched it.
    WriteFileBytes(w.root / "Mapp.kvt\\inne.txt", "kvar");
    const std::string line = "Kan inte kopiera till handling? ";
    // The target is a full path naming the folder itself, with no root.
    const std::string memo = FailingJob(w, Arg("f", w.templateFile) + Arg("h", w.root / "Mapp.kvt"), line);
    EXPECT_NE(memo.find(line), std::string::npos) << memo;
    EXPECT_EQ(ReadFileBytes(w.root / "Mapp.kvt\\inne.txt"), "kvar");
}

TEST(Job, WorkingCopyThatExistsStopsTheJob) {
    Workspace w;
    // Working copies for the next seconds are already there: the copy that
    // never overwrites refuses.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME ft{};
    SystemTimeToFileTime(&now, &ft);
    // Thirty names cover the current second and the 29 after it, so a job started within that span
    // finds its working-copy name taken.
    for (int s = 0; s < 30; ++s) {
        ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
        // FILETIME counts 100-nanosecond units, so one second is 10,000,000; s = 3 adds
        // 30,000,000.
        t.QuadPart += static_cast<ULONGLONG>(s) * 10000000ULL;
        FILETIME f{t.LowPart, t.HighPart};
        SYSTEMTIME st{};
        FileTimeToSystemTime(&f, &st);
        char name[32];
        // The two-digit year comes from wYear % 100, giving the same yymmdd-hhmmss.kvt form
        // checked in the first job test.
        snprintf(name, sizeof name, "%02d%02d%02d-%02d%02d%02d.kvt", st.wYear % 100, st.wMonth, st.wDay, st.wHour,
                 st.wMinute, st.wSecond);
        WriteFileBytes(w.temp / name, "older");
    }
    const std::string line = "Kan inte kopiera mallfil? " + w.templateFile + " " + w.temp.Path();
    const std::string memo =
        FailingJob(w, Arg("f", w.templateFile) + Arg("h", "x.kvt") + Arg("r", w.root.Path()), line);
    EXPECT_NE(memo.find(line), std::string::npos) << memo;
    // Every file in the temp folder, the thirty pre-made ones included, must still hold "older".
    for (const std::string& name : FilesIn(w.temp.Path())) EXPECT_EQ(ReadFileBytes(w.temp / name), "older");
}

TEST(Job, ExplorerFolderAlone) {
    Workspace w;
    Process kivo = w.Run(Arg("x", w.root.Path()));
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    ASSERT_NE(window, nullptr);
    // The wait's result is ignored; the status check below decides the outcome.
    WaitUntil([&] { return MemoLines(window).size() >= 4; }, 5000);
    EXPECT_TRUE(kivo.Running());
    EXPECT_EQ(StatusText(window), "V\xE4lkommen till kivo.exe, ver 0.7.2.14") << "no further message";
    // Explorer got the folder; it would outlive the test (and hold its output).
    EXPECT_TRUE(WaitUntil([&] { return EndChildProcesses(kivo.Id(), "explorer.exe") > 0; }, 10000));
    PostMessageA(window, WM_CLOSE, 0, 0);
    kivo.Wait(10000);

    const std::string line = "Katalogen finns inte: " + w.root / "finns-inte";
    // The same workspace is reused for a second run, with a folder that does not exist.
    const std::string memo = FailingJob(w, Arg("x", w.root / "finns-inte"), line);
    EXPECT_NE(memo.find(line), std::string::npos) << memo;
}
