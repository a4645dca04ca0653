// DownloadTemplate against the local test server (tests/http_server.py),
// which CTest starts before this program and stops after it.
#include <windows.h>

#include <gtest/gtest.h>
#include <wincred.h>
#include <wininet.h>

#include <cstdio>
#include <functional>
#include <regex>

#include "harness.h"
#include "http_fixture.h"
#include "kivo_http_win.h"
#include "uKivo.h"
#include "uLib.h"
#include "uLog.h"

using namespace harness;

namespace {

std::string DebugFile() { return kivo::DebugFilePath(lib::ModuleFolder, lib::AppName, lib::GetLocalComputerName()); }

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    const std::string text = ReadFileBytes(DebugFile());
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class FakeHost : public DownloadHost {
public:
    std::vector<std::string> lines;
    int pumps = 0;
    int appMessages = 0;
    std::function<bool(const FakeHost&)> terminated = [](const FakeHost&) { return false; };

    void ReportStatus(const std::string& text) override { lines.push_back(text); }
    void ProcessMessages() override {
        ++pumps;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_APP) ++appMessages;
            DispatchMessageA(&msg);
        }
    }
    bool Terminated() override { return terminated(*this); }
};

class Download : public ::testing::Test {
protected:
    // The log unit as kivo.exe sets it up, writing every level.
    static void SetUpTestSuite() {
        lib::LibStartup();
        LogStartup();
        DebugFileOn = true;
        LogLevel = 9;
    }
    static void TearDownTestSuite() {
        LogTeardown();
        lib::LibTeardown();
    }

    void SetUp() override {
        ASSERT_NE(TheServer().port, 0) << "the test server's state file is missing";
        DeleteFileA(DebugFile().c_str());
    }

    // A path of the given kind that no other test (or earlier run) has used,
    // so the server's count for it is this test's alone.
    static std::string FreshPath(const std::string& kind) {
        static int counter = 0;
        return "/" + kind + "/" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + ".dot";
    }

    static std::vector<std::string> Lines(const std::string& url, std::vector<std::string> rest) {
        rest.insert(rest.begin(), "H\xE4mtar: " + url);
        return rest;
    }

    TempFolder dir_{"download"};
    std::string target_ = dir_ / "mall.dot";
    FakeHost host_;
};

bool IsFailureLine(const std::string& line, const std::string& code) {
    return std::regex_match(line, std::regex(code + ": .+"));
}

TEST_F(Download, SavesTheAnswerAndSendsTheClientsHeaders) {
    WriteFileBytes(target_, std::string(200, 'x'));  // longer than the answer: must not survive
    const std::string path = FreshPath("ok");
    const std::string url = UrlOf(path);

    EXPECT_TRUE(DownloadTemplate(url, target_, host_));

    EXPECT_EQ(host_.lines, Lines(url, {"200: OK"}));
    EXPECT_EQ(ReadFileBytes(target_), kOkBody);
    const std::string stats = ServerStats(path);
    EXPECT_EQ(stats.rfind("count=1\r\nGET " + path + " HTTP/1.0\r\n", 0), 0u) << stats;
    EXPECT_NE(stats.find("\nUser-Agent: Mozilla/4.0 (compatible; ICS)\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("\nAccept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\n"), std::string::npos)
        << stats;
    EXPECT_EQ(stats.find("Pragma"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("Authorization"), std::string::npos) << stats;
    const std::vector<std::string> log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "DataIn.Size=" + std::to_string(kOkBody.size())), log.end());
}

TEST_F(Download, AnswersBelow400AreSavedWhateverTheirBody) {
    const struct {
        const char* kind;
        const char* line;
        const std::string& body;
        int requestsToOk;
    } cases[] = {
        {"304", "304: Not Modified", std::string(), 0},
        {"redirect", "200: OK", kOkBody, 1},  // followed by the client: one status line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        WriteFileBytes(target_, "an older template");
        host_.lines.clear();
        const std::string path = FreshPath(c.kind);
        const std::string url = UrlOf(path);

        EXPECT_TRUE(DownloadTemplate(url, target_, host_));

        EXPECT_EQ(host_.lines, Lines(url, {c.line}));
        EXPECT_TRUE(Exists(target_));
        EXPECT_EQ(ReadFileBytes(target_), c.body);
        EXPECT_EQ(RequestCount(path), 1);
        EXPECT_EQ(RequestCount("/ok" + path.substr(path.find('/', 1))), c.requestsToOk);
    }
}

TEST_F(Download, FailedAnswersAreTriedThreeTimes) {
    const struct {
        const char* kind;
        const char* line;
    } cases[] = {
        {"404", "404: Not Found"},
        {"500", "500: Internal Server Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        host_.lines.clear();
        const std::string path = FreshPath(c.kind);
        const std::string url = UrlOf(path);

        EXPECT_FALSE(DownloadTemplate(url, target_, host_));

        EXPECT_EQ(host_.lines, Lines(url, {c.line, c.line, c.line}));
        EXPECT_EQ(RequestCount(path), 3);
        EXPECT_FALSE(Exists(target_));
    }
}

TEST_F(Download, TransportFailuresAreTriedThreeTimesWithTheErrorAndItsText) {
    // Nothing listens: WinINet's "cannot connect".
    const std::string unreachable = UrlOf("/ok/x.dot", TheServer().closedPort);
    EXPECT_FALSE(DownloadTemplate(unreachable, target_, host_));
    ASSERT_EQ(host_.lines.size(), 4u);
    EXPECT_EQ(host_.lines[0], "H\xE4mtar: " + unreachable);
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(IsFailureLine(host_.lines[i], "12029")) << host_.lines[i];

    // The server closes the connection without an answer.
    host_.lines.clear();
    const std::string path = FreshPath("drop");
    EXPECT_FALSE(DownloadTemplate(UrlOf(path), target_, host_));
    ASSERT_EQ(host_.lines.size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(IsFailureLine(host_.lines[i], "12[0-9]{3}")) << host_.lines[i];
    EXPECT_GE(RequestCount(path), 3);
    EXPECT_FALSE(Exists(target_));
}

TEST_F(Download, OnlyTheSuccessfulAnswersBodyIsSaved) {
    // Two failed attempts with a long error page, then a short good body.
    const std::string path = FreshPath("flaky/2");
    const std::string url = UrlOf(path);

    EXPECT_TRUE(DownloadTemplate(url, target_, host_));

    EXPECT_EQ(host_.lines, Lines(url, {"500: Internal Server Error", "500: Internal Server Error", "200: OK"}));
    EXPECT_EQ(ReadFileBytes(target_), kGoodBody);
    EXPECT_EQ(RequestCount(path), 3);
    const std::vector<std::string> log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "DataIn.Size=9"), log.end());

    // A fourth request would have succeeded: three is the limit.
    host_.lines.clear();
    const std::string third = FreshPath("flaky/3");
    DeleteFileA(target_.c_str());
    EXPECT_FALSE(DownloadTemplate(UrlOf(third), target_, host_));
    EXPECT_EQ(host_.lines.size(), 4u);
    EXPECT_EQ(RequestCount(third), 3);
    EXPECT_FALSE(Exists(target_));
}

TEST_F(Download, AuthenticationAnswersEndTheDownloadAtOnce) {
    for (const char* kind : {"basic/nobody", "ntlm"}) {
        SCOPED_TRACE(kind);
        host_.lines.clear();
        const std::string path = FreshPath(kind);
        const std::string url = UrlOf(path);

        EXPECT_FALSE(DownloadTemplate(url, target_, host_));

        EXPECT_EQ(host_.lines, Lines(url, {"401: Unauthorized"}));
        EXPECT_EQ(RequestCount(path), 1);
        EXPECT_FALSE(Exists(target_));
    }
}

// Credentials from the Credential Manager and from the URL: used when the
// server asks, never in a status line or the log. Each case has its own user:
// WinINet keeps what it sent for the rest of the process.
TEST_F(Download, CredentialsAreUsedWhenAskedAndNeverShown) {
    const std::string account = "127.0.0.1:" + std::to_string(TheServer().port);
    const struct {
        const char* name;
        std::string user;
        std::string kind;
        std::string storedPassword;  // "" = nothing stored
        bool inUrl;
        bool saved;
        const char* line;
    } cases[] = {
        {"stored, refused", "kivo-a", "basic/kivo-a", "wrong", false, false, "401: Unauthorized"},
        {"stored", "kivo-b", "basic/kivo-b", kPassword, false, true, "200: OK"},
        {"stored, NTLM never satisfied", "kivo-c", "ntlm", kPassword, false, false, "401: Unauthorized"},
        {"in the URL", "kivo-d", "basic/kivo-d", "", true, true, "200: OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(target_.c_str());
        DeleteFileA(DebugFile().c_str());
        host_.lines.clear();
        std::unique_ptr<StoredCredential> stored;
        if (!c.storedPassword.empty()) {
            stored = std::make_unique<StoredCredential>("kivo:127.0.0.1", c.user, c.storedPassword);
            ASSERT_TRUE(stored->Written());
        }
        const std::string path = FreshPath(c.kind);
        const std::string url = "http://" + (c.inUrl ? c.user + ":" + kPassword + "@" : "") + account + path;
        const std::string shown = "http://" + std::string(c.inUrl ? "***:***@" : "") + account + path;

        EXPECT_EQ(DownloadTemplate(url, target_, host_), c.saved);

        EXPECT_EQ(host_.lines, Lines(shown, {c.line}));
        EXPECT_EQ(ReadFileBytes(target_), c.saved ? kOkBody : "");
        // First without credentials (or with ones the server refuses), then
        // with them; how often WinINet itself repeats a refused request is its
        // own affair.
        EXPECT_GE(RequestCount(path), 2);
        std::vector<std::string> shownAndLogged = host_.lines;
        for (const std::string& line : LogLines()) shownAndLogged.push_back(line);
        for (std::string line : shownAndLogged) {
            if (const size_t inPath = line.find(path); inPath != std::string::npos) line.erase(inPath, path.size());
            EXPECT_EQ(line.find(c.user), std::string::npos) << line;
            EXPECT_EQ(line.find("p\xE4ss"), std::string::npos) << line;
        }
    }
}

TEST_F(Download, AbandonsEveryAttemptOnceTheProgramIsEnding) {
    // Asked to end before the download: no request at all.
    host_.terminated = [](const FakeHost&) { return true; };
    const std::string before = FreshPath("ok");
    EXPECT_FALSE(DownloadTemplate(UrlOf(before), target_, host_));
    ASSERT_EQ(host_.lines.size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(IsFailureLine(host_.lines[i], "12017")) << host_.lines[i];
    EXPECT_EQ(RequestCount(before), 0);

    // Asked to end while the server takes its time: the caller does not wait
    // for the answer (30 s) and makes no further request.
    host_.lines.clear();
    host_.terminated = [](const FakeHost& h) { return h.pumps > 0; };
    const std::string during = FreshPath("slow/30");
    EXPECT_FALSE(DownloadTemplate(UrlOf(during), target_, host_));
    ASSERT_EQ(host_.lines.size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(IsFailureLine(host_.lines[i], "12017")) << host_.lines[i];
    EXPECT_LE(RequestCount(during), 1);
    EXPECT_FALSE(Exists(target_));
}

TEST_F(Download, MessagesFlowWhileTheServerTakesItsTime) {
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    const std::string path = FreshPath("slow/2.5");

    EXPECT_TRUE(DownloadTemplate(UrlOf(path), target_, host_));

    EXPECT_EQ(host_.appMessages, 1);
    // Woken by the message once, and by the clock at least once a second.
    EXPECT_GE(host_.pumps, 3);
    EXPECT_EQ(ReadFileBytes(target_), kOkBody);
}

TEST_F(Download, ATargetThatCannotBeWrittenFailsTheDownload) {
    const std::string path = FreshPath("ok");
    const std::string url = UrlOf(path);
    EXPECT_FALSE(DownloadTemplate(url, dir_ / "no such folder\\mall.dot", host_));
    ASSERT_EQ(host_.lines.size(), 3u);
    EXPECT_EQ(host_.lines[1], "200: OK");
    EXPECT_TRUE(IsFailureLine(host_.lines[2], "3")) << host_.lines[2];
    EXPECT_EQ(RequestCount(path), 1);
}

// The saved template carries the zone of its source where the platform has
// the attachment services; where it has not, the download goes on and says so
// in the log.
TEST_F(Download, TheSavedFileIsMarkedWithItsSourceZone) {
    const std::string path = FreshPath("ok");
    EXPECT_TRUE(DownloadTemplate(UrlOf(path), target_, host_));
    EXPECT_EQ(ReadFileBytes(target_), kOkBody);
    const std::string zone = ReadFileBytes(target_ + ":Zone.Identifier");
    std::string noted;
    for (const std::string& line : LogLines())
        if (line.rfind("IAttachmentExecute::", 0) == 0) noted = line;
    if (zone.empty()) {
        EXPECT_NE(noted, "") << "neither a zone nor a note of its absence";
    } else {
        EXPECT_NE(zone.find("ZoneId="), std::string::npos) << zone;
        EXPECT_EQ(noted, "");
    }
}

}  // namespace
