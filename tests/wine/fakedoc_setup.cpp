/*
 * Gives tests access to the fake document program: its path, the command that starts it as a DDE
 * server, and the title it gives a document window. Recorder points FAKEDOC_LOG at a record file
 * in a temporary folder and parses that file's tab-separated, CRLF-ended lines into entries.
 * Create it before launching anything, so that child processes inherit the variable. Associations
 * writes the two test file types under HKEY_CLASSES_ROOT and deletes them again on destruction.
 * Window lookups repeat EnumWindows until a title matches or the time runs out.
 */
#include "fakedoc_setup.h"

#include <cstdlib>

namespace fakedoc {

namespace {

// Holds both extensions and both type names that Associations creates, so the destructor removes
// all four keys.
const char* const kTypeKeys[] = {kOpenExt, kDdeExt, "kivo.testdoc", "kivo.ddedoc"};

std::vector<std::string> SplitTabs(const std::string& line) {
    // Starting with one empty field means a line without tabs still yields fields[0], which
    // Entries reads unconditionally; "a\tb\t" gives {"a", "b", ""}.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

struct TitleSearch {
    const std::string* title;
    HWND found = nullptr;
};

BOOL CALLBACK FindTitled(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<TitleSearch*>(lp);
    // The whole window text must equal the title, not merely contain it; returning FALSE stops the
    // enumeration at the first match.
    if (harness::WindowText(hwnd) != *search->title) return TRUE;
    search->found = hwnd;
    return FALSE;
}

}  // namespace

std::string Exe() { return harness::EnvPath("KIVO_FAKEDOC"); }

std::string DdeCommand() { return "\"" + Exe() + "\" /dde"; }

std::string WindowTitle(const std::string& documentPath) {
    // Keeps the text after the last backslash, slash or colon, as fakedoc does: "C:\\d\\a.kvd"
    // gives "a.kvd - FakeDoc"; with no separator, npos + 1 wraps to 0 and the whole path is kept.
    return documentPath.substr(documentPath.find_last_of("\\/:") + 1) + " - FakeDoc";
}

// path_ can use folder_ because folder_ is declared first and is therefore built first.
Recorder::Recorder() : path_(folder_ / "record.txt") {
    char buffer[1024] = {};
    const DWORD len = GetEnvironmentVariableA("FAKEDOC_LOG", buffer, sizeof buffer);
    // A length of 0 (unset or empty) or one that fills the buffer (too long) both count as no
    // previous value.
    hadPrevious_ = len > 0 && len < sizeof buffer;
    if (hadPrevious_) previous_.assign(buffer, len);
    SetEnvironmentVariableA("FAKEDOC_LOG", path_.c_str());
}

Recorder::~Recorder() {
    // This runs before the members are destroyed, so the record file still exists to supply pids.
    StopAll();
    // Passing nullptr deletes the variable when none existed before.
    SetEnvironmentVariableA("FAKEDOC_LOG", hadPrevious_ ? previous_.c_str() : nullptr);
}

std::vector<Entry> Recorder::Entries() const {
    std::vector<Entry> entries;
    const std::string bytes = harness::ReadFileBytes(path_);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        // Only lines finished with CRLF are parsed.
        if (end == std::string::npos) break;  // a line still being written
        std::vector<std::string> fields = SplitTabs(bytes.substr(start, end - start));
        start = end + 2;
        Entry entry;
        entry.kind = fields[0];
        // When the pid field is missing, the pid stays 0.
        if (fields.size() > 1) entry.pid = static_cast<DWORD>(std::strtoul(fields[1].c_str(), nullptr, 10));
        if (fields.size() > 2) entry.text = fields[2];
        if (fields.size() > 3) entry.folder = fields[3];
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<Entry> Recorder::Entries(const std::string& kind) const {
    std::vector<Entry> all = Entries();
    std::vector<Entry> selected;
    for (Entry& entry : all)
        if (entry.kind == kind) selected.push_back(std::move(entry));
    return selected;
}

bool Recorder::WaitFor(const std::string& kind, size_t count, DWORD milliseconds) const {
    // Every poll rereads and reparses the whole record file.
    return harness::WaitUntil([&] { return Entries(kind).size() >= count; }, milliseconds);
}

void Recorder::StopAll() const {
    // Only DDE servers are stopped, because plain "open" starts exit by themselves.
    for (const Entry& entry : Entries("dde")) {
        win::unique_handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.pid));
        // Skips a pid that cannot be opened or whose process has already ended.
        if (!process || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) continue;
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
    }
}

Associations::Associations() {
    const std::string exe = "\"" + Exe() + "\"";
    // && stops at the first failed write, and Registered() then reports false.
    registered_ = harness::SetClassesRootDefault(kOpenExt, "kivo.testdoc") &&
                  harness::SetClassesRootDefault("kivo.testdoc\\shell\\open\\command", exe + " \"%1\"") &&
                  harness::SetClassesRootDefault(kDdeExt, "kivo.ddedoc") &&
                  harness::SetClassesRootDefault("kivo.ddedoc\\shell\\open\\command", exe + " /dde") &&
                  harness::SetClassesRootDefault("kivo.ddedoc\\shell\\open\\ddeexec", "[FileOpen(\"%1\")]") &&
                  harness::SetClassesRootDefault("kivo.ddedoc\\shell\\open\\ddeexec\\application", kService) &&
                  harness::SetClassesRootDefault("kivo.ddedoc\\shell\\open\\ddeexec\\topic", kTopic);
}

Associations::~Associations() {
    // Return values are ignored, so a key that was never created does not stop the others from
    // being removed.
    for (const char* key : kTypeKeys) RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
    for (const char* key : kTypeKeys) RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
}

HWND WaitForWindowTitled(const std::string& title, DWORD milliseconds) {
    TitleSearch search{&title};
    // The WaitUntil result is ignored, and found stays null when the time runs out.
    harness::WaitUntil(
        [&] {
            EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        milliseconds);
    return search.found;
}

}  // namespace fakedoc
