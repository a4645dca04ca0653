// The fake document program (fakedoc.exe) for tests that launch documents:
// its record file, the two test file types that point at it, and its windows.
//
//   fakedoc::Recorder record;          // FAKEDOC_LOG for everything started from here on
//   fakedoc::Associations types;       // .kvt (open command) and .kvd (DDE) in HKCR
//   ... launch something ...
//   record.WaitFor("exec", 1, 10000);  // then record.Entries("exec")[0].text
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"

namespace fakedoc {

inline constexpr char kService[] = "FAKEDOC";
inline constexpr char kTopic[] = "System";
inline constexpr char kOpenExt[] = ".kvt";  // type kivo.testdoc: open command only
inline constexpr char kDdeExt[] = ".kvd";   // type kivo.ddedoc: DDE command [FileOpen("%1")]

// fakedoc.exe built beside the tests (CTest passes it as KIVO_FAKEDOC).
std::string Exe();
// The command line that starts it as a DDE server, as the .kvd type registers it.
std::string DdeCommand();
// Title of the window fakedoc shows for a document opened by DDE.
std::string WindowTitle(const std::string& documentPath);

// One line of the record file.
struct Entry {
    std::string kind;  // "open" (plain start), "dde" (server start) or "exec" (a macro)
    DWORD pid = 0;
    std::string text;    // raw command line, or the macro
    std::string folder;  // current folder at start ("" for exec)
};

// A fresh record file for one test. Sets FAKEDOC_LOG in this process, which
// every program started from here on inherits (kivo.exe included, and what
// kivo starts in turn). At the end it ends every fakedoc it recorded that is
// still running, and restores the variable.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::string& Path() const { return path_; }
    std::vector<Entry> Entries() const;
    std::vector<Entry> Entries(const std::string& kind) const;
    // Waits (pumping messages) until at least count entries of the kind stand.
    bool WaitFor(const std::string& kind, size_t count, DWORD milliseconds) const;
    // Ends the fakedoc processes recorded so far that still run.
    void StopAll() const;

private:
    harness::TempFolder folder_{"fakedoc"};
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The two test file types under HKEY_CLASSES_ROOT for the life of the object:
//   .kvt -> kivo.testdoc  shell\open\command = "<fakedoc.exe>" "%1"
//   .kvd -> kivo.ddedoc   shell\open\command = "<fakedoc.exe>" /dde
//                         shell\open\ddeexec = [FileOpen("%1")]
//                         ddeexec\application = FAKEDOC, ddeexec\topic = System
class Associations {
public:
    Associations();
    ~Associations();
    Associations(const Associations&) = delete;
    Associations& operator=(const Associations&) = delete;
    bool Registered() const { return registered_; }

private:
    bool registered_ = false;
};

// A top-level window with exactly this title (any process), waited for.
HWND WaitForWindowTitled(const std::string& title, DWORD milliseconds);

}  // namespace fakedoc
