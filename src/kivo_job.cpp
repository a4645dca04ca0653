/*
 * Turns the job's data into names, keywords, sidecar entries and shell command parts, and judges
 * whether a document path has a type that runs code. Each function works only on the strings and
 * metadata list it is given. IsDangerousDocumentType relies on EffectiveExtension to take the
 * extension the way Windows would.
 */
#include "kivo_job.h"

#include <algorithm>
#include <array>

#include "uLib.h"

namespace kivo {

// Every field is zero-padded to two digits and the year reduced modulo 100, so names have a fixed
// width and sort in time order within one century.
std::string TimeStamp(const LocalTime& t) {
    return lib::ZeroPad(t.year % 100, 2) + lib::ZeroPad(t.month, 2) + lib::ZeroPad(t.day, 2) + "-" +
           lib::ZeroPad(t.hour, 2) + lib::ZeroPad(t.minute, 2) + lib::ZeroPad(t.second, 2);
}

std::string ProjectKeywords(const MetadataList& metadata) {
    static constexpr std::array<std::string_view, 11> kNames = {
        "projekt",       "objekt",       "uppdrag",        "projektnr",  "objektnr",      "uppdragsnr",
        "projektnummer", "objektnummer", "uppdragsnummer", "dokumentnr", "dokumentnummer"};
    std::string keywords;
    // Names are compared without regard to case, and the separator follows every matched value,
    // the last one included.
    for (const std::string& entry : metadata.Items) {
        const std::string name = MetadataList::NameOf(entry);
        const bool isProject =
            std::any_of(kNames.begin(), kNames.end(), [&](std::string_view n) { return lib::EqualsNoCase(name, n); });
        if (isProject) keywords += metadata.Value(name) + ", ";
    }
    return keywords;
}

std::vector<IniEntry> SidecarEntries(const std::string& documentExtension, const MetadataList& metadata) {
    // The two fixed entries come first, then one Metadata entry per list item, in list order.
    std::vector<IniEntry> entries = {{"Settings", "Format", "Win"}, {"Document", "DocType", documentExtension}};
    for (const std::string& entry : metadata.Items) {
        const std::string name = MetadataList::NameOf(entry);
        entries.push_back({"Metadata", name, metadata.Value(name)});
    }
    return entries;
}

ShellCommand SplitOpenCommand(const std::string& command, const std::string& targetPath) {
    const size_t exe = lib::FindNoCase(command, ".exe");
    // Without ".exe" the whole command goes as the program and the target path as its parameters.
    if (exe == std::string::npos) return {command, targetPath};
    // The program ends right after the first ".exe" in any case, and the parameters start one
    // character later, skipping the blank or quote after it: C:\P\a.exe /x gives C:\P\a.exe and
    // /x.
    ShellCommand result{command.substr(0, exe + 4), command.size() > exe + 5 ? command.substr(exe + 5) : ""};
    // A program path in double quotes (the usual form for paths with blanks)
    // leaves its opening quote on the program and the closing one is the
    // character dropped above; the shell wants the bare path.
    if (!result.program.empty() && result.program.front() == '"') {
        result.program.erase(0, 1);
        // After a closing quote the skipped character was that quote, so the parameters still
        // begin with the blank, which trimming removes.
        if (exe + 4 < command.size() && command[exe + 4] == '"') result.parameters = lib::Trim(result.parameters);
    }
    return result;
}

std::string CommandFileName(const std::string& command) { return lib::ExtractFileName(command); }

std::string EffectiveExtension(std::string_view path) {
    std::string name = lib::ExtractFileName(path);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return lib::LowerCase(lib::ExtractFileExt(name));
}

bool IsDangerousDocumentType(std::string_view path) {
    static constexpr std::array<std::string_view, 42> kTypes = {
        ".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".lnk", ".msi", ".msp",         ".msc",       ".js",
        ".jse", ".vbs", ".vbe", ".wsf", ".wsh", ".ws",  ".wsc", ".hta", ".ps1",         ".psm1",      ".ps1xml",
        ".cpl", ".jar", ".reg", ".inf", ".ins", ".isp", ".scf", ".url", ".application", ".appref-ms", ".gadget",
        ".dll", ".sys", ".ocx", ".chm", ".hlp", ".shs", ".sct", ".vb",  ".mst"};
    const std::string ext = EffectiveExtension(path);
    return std::find(kTypes.begin(), kTypes.end(), ext) != kTypes.end();
}

}  // namespace kivo
