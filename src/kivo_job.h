// Platform-free decisions of the document job and of opening the document.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kivo_main.h"
#include "uKivo.h"

namespace kivo {

// Registration of a file type's open verb; each field "" when absent.
struct FileAssociation {
    std::string TypeName;
    std::string OpenCommand;
    std::string DdeCommand;
    std::string DdeApplication;
    std::string DdeTopic;
};

// "yymmdd-hhnnss": the working copy's name without its extension.
std::string TimeStamp(const LocalTime& t);

// Keywords from the project-number entries ("12, 7, "), "" when there are none.
std::string ProjectKeywords(const MetadataList& metadata);

// The sidecar's entries in writing order: section, key, value.
struct IniEntry {
    std::string section, key, value;
};
std::vector<IniEntry> SidecarEntries(const std::string& documentExtension, const MetadataList& metadata);

// The program and parameters for the shell from an open command that holds
// "%1" (already replaced by the target path).
struct ShellCommand {
    std::string program;
    std::string parameters;
};
ShellCommand SplitOpenCommand(const std::string& command, const std::string& targetPath);

// The text after the last backslash or colon: what the status shows of a command.
std::string CommandFileName(const std::string& command);

// True for a document path whose type would run code when opened (programs,
// scripts, shortcuts, installers). The extension is taken the way Windows
// names the file: trailing dots and blanks are dropped.
bool IsDangerousDocumentType(std::string_view path);
std::string EffectiveExtension(std::string_view path);

}  // namespace kivo
