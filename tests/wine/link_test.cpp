// kivo:// links end to end: the shell hands the URL to kivo by DDE, the job
// downloads its template from the local test server and opens the document.
#include <gtest/gtest.h>

#include <thread>

#include "fakedoc_setup.h"
#include "harness.h"
#include "http_fixture.h"

using namespace harness;

namespace {

// A path as a URL carries it (forward slashes; kivo turns them back).
std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// For a link sent from a thread of its own: a refusal fails the test there.
void ShellOpenUrlNoThrow(const std::string& url) {
    try {
        ShellOpenUrl(url);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

std::string SystemFolder() {
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\";
}

std::string KivoDebugLog() {
    const std::string exe = KivoExe();
    const std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
    WIN32_FIND_DATAA data{};
    win::unique_hfind find(FindFirstFileA((folder + "debug-kivo-*.log").c_str(), &data));
    return find ? folder + data.cFileName : std::string();
}

struct LinkTest : ::testing::Test {
    TempFolder root{"arkiv"};
    fakedoc::Recorder record;
    fakedoc::Associations types;

    void SetUp() override {
        ASSERT_NE(TheServer().port, 0) << "the test server is not running";
        ASSERT_EQ(FindWindowA(nullptr, "kivo v0.7.2.14"), nullptr) << "no instance may run before this test";
        RegisterKivo();
    }
    void TearDown() override {
        if (HWND left = FindWindowA(nullptr, "kivo v0.7.2.14")) CloseKivo(left);
    }
    std::string Link(const std::string& query) const { return "kivo://?" + query + "&r=" + Slashed(root.Path()); }
    // Waits until the program that took the links has ended.
    bool KivoEnded(DWORD milliseconds) const {
        return WaitUntil([] { return FindWindowA(nullptr, "kivo v0.7.2.14") == nullptr; }, milliseconds);
    }
};

}  // namespace

TEST_F(LinkTest, ColdLinkDownloadsAndOpens) {
    ShellOpenUrl(Link("u=" + UrlOf("/ok/mall.dot") + "&h=Brev.kvt&a=Kunder&md=1&Projekt=12"));
    ASSERT_TRUE(record.WaitFor("open", 1, 30000));
    EXPECT_TRUE(KivoEnded(15000));
    const std::string document = root / "Kunder\\Brev.kvt";
    EXPECT_EQ(ReadFileBytes(document), kOkBody);
    EXPECT_NE(ReadFileBytes(document + ".md").find("Projekt=12\r\n"), std::string::npos);
    EXPECT_NE(record.Entries("open")[0].text.find(document), std::string::npos);
}

TEST_F(LinkTest, SecondLinkDuringAJobWaitsForIt) {
    TempFolder templates{"mall"};
    const std::string localTemplate = templates / "andra.dot";
    WriteFileBytes(localTemplate, "ANDRA");
    Process kivo = Process::Start(KivoExe(), "");
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForStartup(window));

    // The first job waits three seconds for its template; the second link
    // arrives meanwhile and must neither disturb it nor be lost.
    // Each link from its own process, as two clicks reach the shell.
    const std::string start = SystemFolder() + "start.exe";
    Process first =
        Process::Start(start, "\"" + Link("u=" + UrlOf("/slow/3/forsta.dot") + "&h=Forsta.kvt&a=A&Kund=Ett") + "\"");
    ASSERT_TRUE(WaitUntil([&] { return StatusText(window).rfind("H\xE4mtar: ", 0) == 0; }, 20000));
    Process second =
        Process::Start(start, "\"" + Link("f=" + Slashed(localTemplate) + "&h=Andra.kvt&a=A&md=1&Kund=Tv\xE5") + "\"");
    EXPECT_TRUE(record.WaitFor("open", 2, 40000));
    EXPECT_EQ(kivo.Wait(20000), 0);
    EXPECT_EQ(ReadFileBytes(root / "A\\Forsta.kvt"), kOkBody);
    EXPECT_FALSE(Exists(root / "A\\Forsta.kvt.md")) << "the first job kept its own options";
    EXPECT_EQ(ReadFileBytes(root / "A\\Andra.kvt"), "ANDRA");
    EXPECT_NE(ReadFileBytes(root / "A\\Andra.kvt.md").find("Kund=Tv\xE5\r\n"), std::string::npos);
}

TEST_F(LinkTest, InstallOptionAbandonsTheDownload) {
    Process kivo =
        Process::Start(KivoExe(), "i=1 \"u=" + UrlOf("/slow/5/abandon.dot") + "\" h=x.kvt \"r=" + root.Path() + "\"");
    EXPECT_EQ(kivo.Wait(15000), 0);
    EXPECT_EQ(RequestCount("/slow/5/abandon.dot"), 0) << "no attempt once the end is requested";
    EXPECT_FALSE(Exists(root / "x.kvt"));
}

TEST_F(LinkTest, StoredCredentialsAreUsedAndNeverShown) {
    StoredCredential credential("kivo:127.0.0.1", "lankuser", kPassword);
    ASSERT_TRUE(credential.Written());
    const std::string log = KivoDebugLog();
    const size_t logBefore = log.empty() ? 0 : ReadFileBytes(log).size();

    Process kivo = Process::Start(KivoExe(), "l=9");
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForStartup(window));
    std::thread link(ShellOpenUrlNoThrow, Link("u=" + UrlOf("/basic/lankuser/mall.dot") + "&h=Hemlig.kvt&a=Kunder"));
    // Everything the window showed, up to its end.
    std::string memo;
    for (const DWORD start = GetTickCount(); IsWindow(window) && GetTickCount() - start < 60000;) {
        std::string now;
        for (const std::string& line : MemoLines(window)) now += line + "\n";
        if (now.size() > memo.size()) memo = now;
        Sleep(20);
    }
    link.join();
    EXPECT_TRUE(record.WaitFor("open", 1, 30000));
    EXPECT_EQ(ReadFileBytes(root / "Kunder\\Hemlig.kvt"), kOkBody);
    EXPECT_NE(memo.find("200: OK"), std::string::npos) << memo;
    EXPECT_EQ(kivo.Wait(15000), 0);

    const std::string logged = ReadFileBytes(KivoDebugLog()).substr(logBefore);
    EXPECT_NE(logged.find("200: OK"), std::string::npos) << logged;
    for (const std::string& secret : {kPassword, std::string("p\xE4ss")}) {
        EXPECT_EQ(logged.find(secret), std::string::npos);
        EXPECT_EQ(memo.find(secret), std::string::npos);
    }
}

TEST_F(LinkTest, PasswordInTheLinkIsMasked) {
    Process kivo = Process::Start(KivoExe(), "l=1");
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForStartup(window));
    const std::string url = "http://anna:hemligt@127.0.0.1:" + std::to_string(TheServer().closedPort) + "/mall.dot";
    ShellOpenUrl(Link("u=" + url + "&h=x.kvt"));
    ASSERT_TRUE(WaitUntil([&] { return StatusText(window).rfind("Kunde inte h\xE4mta mall?", 0) == 0; }, 30000));
    std::string memo;
    for (const std::string& line : MemoLines(window)) memo += line + "\n";
    EXPECT_EQ(memo.find("hemligt"), std::string::npos) << memo;
    EXPECT_NE(memo.find("http://***:***@127.0.0.1:"), std::string::npos) << memo;
    CloseKivo(window);
}
