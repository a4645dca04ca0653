// Start-up values, version information, the debug file and the event-source
// registration, seen from a test program and from copies of kivo.exe.
#include <gtest/gtest.h>

#include "harness.h"
#include "uLib.h"
#include "uLog.h"

using namespace harness;

namespace {

std::string ReadRegString(HKEY root, const std::string& path, const char* name) {
    win::unique_hkey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return "<no key>";
    return win::RegReadString(key.get(), name ? name : "");
}

const char kEventKey[] = "System\\CurrentControlSet\\Services\\EventLog\\Application\\";

}  // namespace

TEST(AppInfo, VersionValuesOfTheBuiltPrograms) {
    // The 32-bit build is the shipped one; where it was built its resources are
    // read too, whatever this host can run.
    std::vector<std::string> programs = {KivoExe()};
    const std::string shipped = EnvPath("KIVO_EXE32");
    if (!shipped.empty() && Exists(shipped)) programs.push_back(shipped);
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        lib::TAppInfo info;
        EXPECT_EQ(info.Language, "0409");
        info.Language = "041D";
        info.FileName = program;
        info.ReadVersionInfo();
        EXPECT_EQ(info.FileVersion, "0.7.2.14");
        EXPECT_EQ(info.ProductVersion, "0.7");
        EXPECT_EQ(info.ProductName, "kivo");
        EXPECT_EQ(info.InternalName, "kivo");
        EXPECT_EQ(info.OriginalFilename, "kivo.exe");
        EXPECT_EQ(info.LegalCopyright, "");
        EXPECT_EQ(info.LegalTrademarks, "");
        EXPECT_FALSE(info.CompanyName.empty());
        EXPECT_FALSE(info.Comments.empty());
        const std::string ending = "protokoll f\xF6r dokumentstart";
        ASSERT_GE(info.FileDescription.size(), ending.size());
        EXPECT_EQ(info.FileDescription.substr(info.FileDescription.size() - ending.size()), ending);

        // The fixed part and the translation pair.
        DWORD ignored = 0;
        std::vector<char> block(GetFileVersionInfoSizeA(program.c_str(), &ignored));
        ASSERT_FALSE(block.empty());
        ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
        EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(7, 0));
        EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(14, 2));
        WORD* translation = nullptr;
        ASSERT_TRUE(
            VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
        EXPECT_EQ(translation[0], 0x041D);
        EXPECT_EQ(translation[1], 0x04E4);
    }
}

TEST(AppInfo, NoVersionResourceLeavesFieldsEmpty) {
    TempFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / "plain.exe", "not a program"));
    lib::TAppInfo info;
    info.FileName = dir / "plain.exe";
    info.ReadVersionInfo();
    EXPECT_EQ(info.FileVersion, "");
    EXPECT_EQ(info.ProductName, "");
}

TEST(StartupValues, CopiesUnderOtherNames) {
    // AppName is the file name cut at its first dot; the folder names the
    // event source. Both show in what a start writes to the registry.
    struct Case {
        const char* file;
        const char* application;  // upper-case AppName
    } cases[] = {{"my.tool.exe", "MY"}, {"kivoprog", "KIVOPROG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder dir("copy");
        const std::string program = dir / c.file;
        ASSERT_TRUE(CopyFileA(KivoExe().c_str(), program.c_str(), FALSE));
        Process kivo = Process::Start(program, "");
        HWND window = WaitForWindow(kivo.Id(), "kivo v", 20000);
        ASSERT_NE(window, nullptr);
        // The registration is written before the welcome lines.
        ASSERT_TRUE(WaitUntil([&] { return MemoLines(window).size() >= 4; }, 10000));
        EXPECT_EQ(ReadRegString(HKEY_CLASSES_ROOT, "kivo\\shell\\open\\ddeexec\\Application", nullptr), c.application);
        EXPECT_EQ(ReadRegString(HKEY_CLASSES_ROOT, "kivo\\shell\\open\\command", nullptr),
                  "\"" + program + "\" \"%1\"");

        const std::string folderName = lib::LowerAscii(lib::GetToken(dir.Path(), -2, '\\'));
        const std::string source = lib::AppNameOf(c.file) + "-" + folderName;
        EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kEventKey + source, "EventMessageFile"), program);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(kivo.Wait(10000), 0);
    }
    // The registration points at the program that started last; put it back.
    RegisterKivo();
}

TEST(Log, DebugFileNameBytesAndSwitch) {
    lib::LibStartup();
    LogStartup();
    const std::string path = lib::ModuleFolder + "debug-" + lib::AppName + "-" + lib::GetLocalComputerName() + ".log";
    DeleteFileA(path.c_str());

    LogMessage("before the first reset");
    EXPECT_FALSE(Exists(path)) << "nothing is written before the debug file is switched on";

    DebugFileOn = true;
    LogMessage("");
    EXPECT_TRUE(Exists(path)) << "an empty text creates the file";
    EXPECT_EQ(ReadFileBytes(path), "");
    LogMessage("V\xE4lkommen till kivo.exe");
    LogMessage("rad 2");
    EXPECT_EQ(ReadFileBytes(path), "V\xE4lkommen till kivo.exe\r\nrad 2\r\n");

    // The event source registration, with the value name's trailing blank.
    win::unique_hkey key;
    const std::string source = kivo::EventSourceNameFor(lib::ModuleFolder, lib::AppName);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kEventKey + source).c_str(), 0, KEY_READ, key.put()), ERROR_SUCCESS);
    DWORD types = 0, size = sizeof types, type = 0;
    EXPECT_EQ(RegQueryValueExA(key.get(), "TypesSupported ", nullptr, &type, reinterpret_cast<BYTE*>(&types), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(types, 7u);
    EXPECT_NE(RegQueryValueExA(key.get(), "TypesSupported", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

    DebugFileOn = false;
    DeleteFileA(path.c_str());
    LogTeardown();
    lib::LibTeardown();
}

TEST(Log, ProgramWritesItsStatusLinesByteForByte) {
    TempFolder dir("log");
    const std::string program = dir / "kivo.exe";
    ASSERT_TRUE(CopyFileA(KivoExe().c_str(), program.c_str(), FALSE));
    Process kivo = Process::Start(program, "l=1 i=1");
    EXPECT_EQ(kivo.Wait(20000), 0) << "the install option ends the program after start-up";
    EXPECT_EQ(ReadFileBytes(dir / ("debug-kivo-" + lib::GetLocalComputerName() + ".log")),
              "Installerar...\r\nV\xE4lkommen till kivo.exe, ver 0.7.2.14\r\n");

    // Level 0 writes nothing at all.
    TempFolder quiet("log");
    ASSERT_TRUE(CopyFileA(KivoExe().c_str(), (quiet / "kivo.exe").c_str(), FALSE));
    Process silent = Process::Start(quiet / "kivo.exe", "i=1");
    EXPECT_EQ(silent.Wait(20000), 0);
    EXPECT_FALSE(Exists(quiet / ("debug-kivo-" + lib::GetLocalComputerName() + ".log")));
    RegisterKivo();
}
