// The kivo:// scheme: its registration, and URLs handed over by the shell and
// by a plain DDE client, to a running instance and to none.
#include <windows.h>

#include <ddeml.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include "harness.h"

using namespace harness;

namespace {

std::string ReadValue(const std::string& path, const char* name) {
    win::unique_hkey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return "<no key>";
    return win::RegReadString(key.get(), name ? name : "");
}

bool KeyExists(const std::string& path) {
    win::unique_hkey key;
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::string MissingTemplateUrl(const TempFolder& dir, const std::string& name) {
    std::string path = dir / name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return "kivo://?h=" + name + ".doc&f=" + path + "&r=" + dir.Path();
}

std::string Backslashed(const std::string& url) {
    std::string path = url;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

TEST(Registration, RewrittenAtEveryStart) {
    // A stray subkey goes: the whole key is deleted and written anew.
    win::unique_hkey stray;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "kivo\\shell\\print", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              stray.put(), nullptr),
              ERROR_SUCCESS);
    stray.reset();
    Process kivo = Process::Start(KivoExe(), "");
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    ASSERT_NE(window, nullptr);
    // The window shows up with "Installerar..."; the welcome lines follow the registration.
    ASSERT_TRUE(WaitUntil([&] { return MemoLines(window).size() >= 4; }, 10000));

    EXPECT_FALSE(KeyExists("kivo\\shell\\print"));
    EXPECT_EQ(ReadValue("kivo", nullptr), "URL:kivo Protocol");
    EXPECT_EQ(ReadValue("kivo", "URL Protocol"), "");
    EXPECT_EQ(ReadValue("kivo\\shell\\open\\ddeexec", nullptr), "%1");
    EXPECT_EQ(ReadValue("kivo\\shell\\open\\ddeexec\\Application", nullptr), "KIVO");
    EXPECT_EQ(ReadValue("kivo\\shell\\open\\ddeexec\\Topic", nullptr), "DDEkivo");
    EXPECT_EQ(ReadValue("kivo\\shell\\open\\command", nullptr), "\"" + KivoExe() + "\" \"%1\"");
    CloseKivo(window);
}

TEST(Dde, ColdAndWarmThroughTheShell) {
    TempFolder dir;
    ASSERT_EQ(FindWindowA(nullptr, "kivo v0.7.2.14"), nullptr) << "no instance may run before this test";
    RegisterKivo();

    // Cold: the shell starts kivo.exe with the URL (no job), then sends it by DDE.
    ShellOpenUrl(MissingTemplateUrl(dir, "first"));
    HWND window = FindKivoWindow(20000);
    ASSERT_NE(window, nullptr);
    const std::string first = "Mallfilen saknas? " + Backslashed(dir / "first");
    EXPECT_TRUE(WaitUntil([&] { return StatusText(window) == first; }, 20000)) << StatusText(window);

    // Warm: the instance showing the error takes the next link, reset first.
    ShellOpenUrl(MissingTemplateUrl(dir, "second"));
    const std::string second = "Mallfilen saknas? " + Backslashed(dir / "second");
    EXPECT_TRUE(WaitUntil([&] { return StatusText(window) == second; }, 20000)) << StatusText(window);
    EXPECT_EQ(FindWindowA(nullptr, "kivo v0.7.2.14"), window) << "the running instance took the job";
    CloseKivo(window);
}

TEST(Dde, PlainClientWithoutTargetRunsNoJob) {
    Process kivo = Process::Start(KivoExe(), "l=2");
    HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForStartup(window));

    DWORD instance = 0;
    ASSERT_EQ(DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ service = DdeCreateStringHandleA(instance, "kivo", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, "DDEkivo", CP_WINANSI);
    HCONV conv = DdeConnect(instance, service, topic, nullptr);
    ASSERT_NE(conv, nullptr);
    std::string macro = "kivo://?Kund=Nils+Berg&xy=1";
    DWORD result = 0;
    HDDEDATA ok = DdeClientTransaction(reinterpret_cast<BYTE*>(macro.data()), static_cast<DWORD>(macro.size() + 1),
                                       conv, nullptr, CF_TEXT, XTYP_EXECUTE, 10000, &result);
    EXPECT_NE(ok, nullptr);
    DdeDisconnect(conv);
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topic);
    DdeUninitialize(instance);

    // Level 2 lists the metadata; no job runs, so nothing else is reported.
    EXPECT_TRUE(WaitUntil([&] { return StatusText(window) == "Kund=Nils Berg"; }, 10000)) << StatusText(window);
    EXPECT_TRUE(kivo.Running());
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(kivo.Wait(10000), 0);
}
