// The document job, the file-type association and the opening of the
// finished document, on the main window.
#include <windows.h>

#include <shlwapi.h>

#include "kivo_http.h"
#include "kivo_http_win.h"
#include "kivo_job.h"
#include "kivo_main_win.h"
#include "uKivo_win.h"
#include "uLib.h"
#include "uLog.h"

namespace {

// ExpandEnvironmentStringsA returns the size it needs, terminator included, or 0 on failure; on
// failure, or when the text would not fit in 1024 characters, the text comes back unexpanded.
std::string ExpandEnvironment(const std::string& text) {
    char buffer[1024] = {};
    const DWORD len = ExpandEnvironmentStringsA(text.c_str(), buffer, sizeof buffer);
    return len > 0 && len <= sizeof buffer ? std::string(buffer) : text;
}

std::string TemporaryFolder() {
    // A variable that is not set stays as written, which is how an unset TEMP is recognised and
    // TMP, then c:\temp, is tried instead.
    std::string folder = ExpandEnvironment("%TEMP%");
    if (folder == "%TEMP%") folder = ExpandEnvironment("%TMP%");
    if (folder == "%TMP%") folder = "c:\\temp";
    return folder;
}

// Reads the default value of a key under HKEY_CLASSES_ROOT and gives "" when the key cannot be
// opened.
std::string ReadDefault(const std::string& keyPath) {
    win::unique_hkey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
    return win::RegReadString(key.get(), "");
}

// The shell's own verdict where the platform has one, and our list always.
bool DangerousType(const std::string& path) {
    // The program's own list decides first, so a listed type is refused even where the shell says
    // nothing.
    if (kivo::IsDangerousDocumentType(path)) return true;
    const std::string ext = kivo::EffectiveExtension(path);
    if (ext.empty()) return false;
    using AssocIsDangerousFn = BOOL(WINAPI*)(PCWSTR);
    // The shell function is looked up once, at the first call, and when it cannot be found only
    // the program's own list applies.
    static const auto assocIsDangerous = reinterpret_cast<AssocIsDangerousFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("shlwapi.dll"), "AssocIsDangerous")));
    if (!assocIsDangerous) return false;
    return assocIsDangerous(win::Widen(ext).c_str()) != FALSE;
}

// Shown in front of the path at both type checks of the job.
const char kDangerousText[] = "Otill\xE5ten dokumenttyp, inget skapas: ";

}  // namespace

// The extension's default value names the file type, and the open verb is read under that type;
// when the extension has no type, every field stays "".
kivo::FileAssociation ReadAssociation(const std::string& extension) {
    kivo::FileAssociation a;
    a.TypeName = ReadDefault("\\" + extension);
    if (a.TypeName.empty()) return a;
    const std::string verb = "\\" + a.TypeName + "\\shell\\open\\";
    a.OpenCommand = ReadDefault(verb + "command");
    a.DdeCommand = ReadDefault(verb + "ddeexec");
    a.DdeApplication = ReadDefault(verb + "ddeexec\\application");
    a.DdeTopic = ReadDefault(verb + "ddeexec\\topic");
    return a;
}

bool TFkivo::OpenDocument(const std::string& targetPath, const kivo::FileAssociation& a) {
    const std::string targetFolder = lib::ExtractFilePath(targetPath);
    if (a.OpenCommand.empty()) {
        ReportStatus("Saknar program f\xF6r:\r\n" + targetPath, StatusColour::Error);
        return false;
    }
    // When the type registers a DDE command, DDE is used instead of starting the program through
    // the shell, and the timer is started so that TimerTimer later brings the document's window
    // forward and ends the program.
    if (!a.DdeCommand.empty()) {
        const std::string macro = lib::ReplaceAll("%1", targetPath, a.DdeCommand);
        ReportStatus("Startar: " + a.DdeApplication, StatusColour::Progress);
        kivo::DdeExecute(a.OpenCommand, a.DdeApplication, a.DdeTopic, macro);
        if (LogLevel > 1)
            LogMessage("DDE - " + a.OpenCommand + ", " + a.DdeApplication + ", " + a.DdeTopic + ", " + macro);
        StartTimer();
        return true;
    }
    const std::string fileName = kivo::CommandFileName(a.OpenCommand);
    ReportStatus("Shell startar: " + fileName, StatusColour::Progress);
    std::string logged = a.OpenCommand;
    // Without "%1" the command is run as it stands and the target path goes to RunProcess
    // separately; with it, the path is put in and the command is split for the shell.
    if (a.OpenCommand.find("%1") == std::string::npos) {
        ReportStatus("Exe startar: " + fileName, StatusColour::Progress);
        kivo::RunProcess(a.OpenCommand, targetPath, targetFolder);
    } else {
        logged = lib::ReplaceAll("%1", targetPath, a.OpenCommand);
        const kivo::ShellCommand command = kivo::SplitOpenCommand(logged, targetPath);
        kivo::ShellOpen(command.program, command.parameters, targetFolder);
    }
    // The logged command has the path put in when the command held "%1".
    if (LogLevel > 0) LogMessage("Exe - " + logged + ", " + a.DdeApplication + ", " + a.DdeTopic + ", " + a.DdeCommand);
    return true;
}

// Ends the program in every case; when a document was made, its name without extension, in upper
// case, is first handed to ActivateWindowByTitle for each top-level window.
void TFkivo::TimerTimer() {
    if (!Job.ResultPath.empty()) {
        const std::string name = lib::FileNameWithoutExt(Job.ResultPath);
        if (LogLevel > 2) LogMessage("Test = " + name);
        const std::string search = lib::UpperCase(name);
        EnumWindows(kivo::ActivateWindowByTitle, reinterpret_cast<LPARAM>(search.c_str()));
    }
    Terminate();
}

void TFkivo::RunJob() {
    kivo::WinPlaceholderEnv env;
    // TimerTimer ends the program, so a timer still running from before must not fire in the
    // middle of the job.
    StopTimer();

    std::string tempFolder = TemporaryFolder();
    if (!lib::FolderExists(tempFolder) && !lib::CreateFolderPath(tempFolder)) {
        ReportStatus("Fel p\xE5 tempkatalog? " + tempFolder, StatusColour::Error);
        return;
    }
    // From here on tempFolder ends in a backslash, so file names can be appended directly.
    tempFolder = lib::IncludeTrailingBackslash(tempFolder);
    if (LogLevel > 2) ReportStatus("Temp.katalog: " + tempFolder, StatusColour::Progress);

    if (!Job.ExplorerFolder.empty()) {
        // Explorer gets the folder as one quoted argument, and only a folder
        // that exists: a page must not slip switches or a file in through it.
        if (lib::FolderExists(Job.ExplorerFolder)) {
            // A backslash right before the closing quote would escape it.
            std::string quoted = Job.ExplorerFolder;
            // Paths longer than three characters lose a trailing backslash, so "D:\Proj\" is
            // passed as "D:\Proj"; Explorer's working folder keeps the path as given.
            if (quoted.size() > 3 && quoted.back() == '\\') quoted.pop_back();
            kivo::ShellOpen("Explorer.exe", "/e,/root,\"" + quoted + "\"", Job.ExplorerFolder);
            if (LogLevel > 1) ReportStatus("Explorer /e,/root," + Job.ExplorerFolder, StatusColour::Progress);
        } else {
            ReportStatus("Katalogen finns inte: " + Job.ExplorerFolder, StatusColour::Warning);
        }
    }
    // With no document named, the job ends after the Explorer step.
    if (Job.DocumentPath.empty()) return;

    std::string targetPath = Job.DocumentPath;
    const std::string extension = lib::ExtractFileExt(targetPath);
    if (LogLevel > 1) LogMessage("fh=" + targetPath);
    // The name as given is checked before anything is copied or created.
    if (DangerousType(targetPath)) {
        ReportStatus(kDangerousText + targetPath, StatusColour::Error);
        return;
    }

    kivo::FileAssociation association = ReadAssociation(extension);
    // Only the open command is expanded, because it may hold variables such as %SystemRoot% that a
    // shell start would not resolve.
    association.OpenCommand = ExpandEnvironment(association.OpenCommand);
    if (LogLevel > 1)
        ReportStatus(association.TypeName + "\r" + association.OpenCommand + "\r" + association.DdeCommand + "\t" +
                         association.DdeApplication + "\t" + association.DdeTopic,
                     StatusColour::Progress);
    // Keeps the window answering between the slow steps; the same call recurs below for that
    // reason.
    ProcessMessages();

    std::string workingCopy;
    if (!Job.TemplateFile.empty()) {
        // The working copy is named tempFolder + yymmdd-hhnnss + the document's extension;
        // CopyFileA with TRUE fails rather than overwrite a file of that name.
        workingCopy = tempFolder + kivo::TimeStamp(env.Now()) + extension;
        if (!lib::FileExists(Job.TemplateFile)) {
            ReportStatus("Mallfilen saknas? " + Job.TemplateFile, StatusColour::Error);
            return;
        }
        if (!CopyFileA(Job.TemplateFile.c_str(), workingCopy.c_str(), TRUE)) {
            ReportStatus("Kan inte kopiera mallfil? " + Job.TemplateFile + " " + workingCopy, StatusColour::Error);
            return;
        }
    } else if (!Job.TemplateUrl.empty()) {
        workingCopy = tempFolder + kivo::TimeStamp(env.Now()) + extension;
        if (!DownloadTemplate(Job.TemplateUrl, workingCopy)) {
            // The URL is shown through DisplayUrl so that no user name or password in it reaches
            // the window.
            ReportStatus("Kunde inte h\xE4mta mall?\r\n" + DisplayUrl(Job.TemplateUrl) + "\r\n" + workingCopy,
                         StatusColour::Error);
            return;
        }
    }
    ProcessMessages();

    std::string rootFolder;
    // A given root folder is created when missing; with none given, a template file lends its own
    // folder, and a template URL alone stops the job.
    if (!Job.RootFolder.empty()) {
        if (!lib::FolderExists(Job.RootFolder) && !lib::CreateFolderPath(Job.RootFolder)) {
            ReportStatus("Rootkatalog? " + Job.RootFolder, StatusColour::Error);
            return;
        }
        rootFolder = lib::IncludeTrailingBackslash(Job.RootFolder);
    } else if (Job.TemplateFile.empty()) {
        ReportStatus("Rootkatalog saknas", StatusColour::Error);
        return;
    } else {
        ReportStatus("Rootkatalog ej angiven, anv\xE4nder mallens", StatusColour::Warning);
        rootFolder = lib::IncludeTrailingBackslash(lib::ExtractFilePath(Job.TemplateFile));
    }

    // workingCopy is still "" when neither a template file nor a template URL was given.
    if (workingCopy.empty() || !lib::FileExists(workingCopy)) {
        ReportStatus("Saknar mallen i temp katalog: " + workingCopy, StatusColour::Error);
        return;
    }
    ProcessMessages();

    if (Job.ShowDialog) {
        if (!ShowDocumentDialog(rootFolder, targetPath)) return;
    } else if (!Job.ArchivePlace.empty()) {
        // The first ';'-separated part of ArchivePlace names a folder under the root, and the
        // document path is resolved below it.
        const std::string place = lib::IncludeTrailingBackslash(rootFolder + lib::GetToken(Job.ArchivePlace, 1, ';'));
        targetPath = kivo::ResolveTargetName(place + targetPath, env);
    } else {
        targetPath = kivo::ResolveTargetName(targetPath, env);
    }
    // Recorded before the later steps so that TimerTimer looks for this name.
    Job.ResultPath = targetPath;

    const std::string targetFolder = lib::ExtractFilePath(targetPath);
    if (!lib::FolderExists(targetFolder) && !lib::CreateFolderPath(targetFolder)) {
        ReportStatus("Katalog f\xF6r handling? " + targetFolder, StatusColour::Error);
        return;
    }

    // Entries are replaced in place one by one: a reference sees the expanded
    // value of an earlier entry and the raw value of a later one.
    for (std::string& entry : Job.Metadata.Items) {
        // Items without '=' are left as they are.
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = entry.substr(0, eq);
        entry = name + "=" + kivo::ExpandPlaceholders(entry.substr(eq + 1), Job.Metadata, env);
    }

    if (Job.WriteWindowsMetadata && lib::FileExists(workingCopy)) {
        ReportStatus("Windows metadata...", StatusColour::Progress);
        const std::string keywords = kivo::ProjectKeywords(Job.Metadata);
        // The keywords become a metadata item of their own, so the sidecar written later carries
        // them too.
        if (!keywords.empty()) Job.Metadata.Add("Keywords=" + keywords);
        WriteWindowsProperties(workingCopy);
    }
    if (Job.FillBookmarks) {
        ReportStatus("Word bookmarks...", StatusColour::Progress);
        FillWordBookmarks(workingCopy);
    }

    // The name may have changed its type on the way (placeholders, dialog).
    if (DangerousType(targetPath)) {
        ReportStatus(kDangerousText + targetPath, StatusColour::Error);
        return;
    }
    // With TRUE an existing document is never overwritten; the copy fails and the job stops.
    if (!CopyFileA(workingCopy.c_str(), targetPath.c_str(), TRUE)) {
        ReportStatus("Kan inte kopiera till handling? " + workingCopy + " " + targetPath, StatusColour::Error);
        return;
    }

    if (Job.WriteSidecar) {
        ReportStatus("Plexa metadata...", StatusColour::Progress);
        WriteSidecar(targetPath, extension);
    }
    ProcessMessages();

    // When OpenDocument fails the program stays open with its error shown; otherwise it ends at
    // once, unless the DDE path has started the timer, which ends it later.
    if (lib::FileExists(targetPath) && !OpenDocument(targetPath, association)) return;
    if (!TimerRunning()) Terminate();
}

void TFkivo::WriteSidecar(const std::string& targetPath, const std::string& extension) {
    const std::string path = targetPath + ".md";
    bool written = true;
    // Every entry is written even after a failure, so one bad entry does not cost the others; the
    // file is the document's path with ".md" added.
    for (const kivo::IniEntry& e : kivo::SidecarEntries(extension, Job.Metadata))
        written &= WritePrivateProfileStringA(e.section.c_str(), e.key.c_str(), e.value.c_str(), path.c_str()) != 0;
    // The document is in place; a document-management system that misses its
    // metadata must not pass unnoticed.
    if (!written) ReportStatus("Kan inte skriva metadatafil: " + path, StatusColour::Warning);
}

namespace {
// The window as the download sees it: progress lines, message pumping and
// the end request.
class WindowDownloadHost : public DownloadHost {
public:
    explicit WindowDownloadHost(TFkivo& form) : form_(form) {}
    // Every line the download reports is shown in the progress colour.
    void ReportStatus(const std::string& text) override { form_.ReportStatus(text, StatusColour::Progress); }
    void ProcessMessages() override { form_.ProcessMessages(); }
    bool Terminated() override { return form_.Terminated(); }

private:
    TFkivo& form_;
};
}  // namespace

bool TFkivo::DownloadTemplate(const std::string& url, const std::string& target) {
    WindowDownloadHost host(*this);
    // Calls the global DownloadTemplate; the class member of the same name would otherwise be
    // found first.
    return ::DownloadTemplate(url, target, host);
}

// A URL as it may be shown and logged: a user name or password in it is masked.
std::string TFkivo::DisplayUrl(const std::string& url) { return kivo::MaskUrlCredentials(url); }

// --- Steps whose units are not in this program yet ------------------------
// They say so in the window instead of passing silently: the user asked for
// something the document will not get.

bool TFkivo::ShowDocumentDialog(const std::string&, std::string&) {
    // The false return stops RunJob before any target path is settled.
    ReportStatus("Dokumentdialogen finns inte i denna version", StatusColour::Error);
    return false;
}

void TFkivo::WriteWindowsProperties(const std::string&) {
    // The job goes on without the properties; only a warning is shown.
    ReportStatus("Windows-egenskaper skrivs inte i denna version", StatusColour::Warning);
}

void TFkivo::FillWordBookmarks(const std::string&) {
    // The job goes on without the bookmarks; only a warning is shown.
    ReportStatus("Word-bokm\xE4rken fylls inte i denna version", StatusColour::Warning);
}
