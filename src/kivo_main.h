// The job request and the platform-free logic of the main window: options,
// URL parsing, metadata expansion and target naming. The window itself, the
// job and the DDE entry are in kivo_main_win.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "uKivo.h"

namespace kivo {

// Ordered name=value entries. Lookups ignore case and take the first entry of
// a name; duplicates are allowed; new entries go at the end.
class MetadataList {
public:
    std::vector<std::string> Items;

    static std::string NameOf(std::string_view entry);   // before the first "="
    static std::string ValueOf(std::string_view entry);  // after the first "="
    std::string Value(std::string_view name) const;      // "" when absent
    void Add(std::string entry) { Items.push_back(std::move(entry)); }
    void Clear() { Items.clear(); }
    bool Empty() const { return Items.empty(); }
    std::string Text() const;  // entries joined by CR LF
};

struct JobRequest {
    std::string DocumentName;
    bool FillBookmarks = false;
    bool WriteWindowsMetadata = false;
    bool WriteSidecar = false;
    bool Install = false;
    bool ShowDialog = false;
    std::string TemplateFile;
    std::string TemplateUrl;
    std::string DocumentPath;
    std::string RootFolder;
    std::string ArchivePlace;
    std::string ExplorerFolder;
    MetadataList Metadata;
    std::string ResultPath;

    bool HasTarget() const;
    void Reset();  // everything but LogLevel
};

// Fills one field of the request, sets LogLevel or appends metadata.
void ApplyOption(JobRequest& job, std::string_view name, std::string_view value);

// Splits a raw command line the way kivo reads its own arguments: blanks and
// control characters split, double quotes open and close sections and are
// dropped, backslashes are ordinary characters, empty arguments are dropped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Applies the arguments of a command line (already split, program name
// removed). Returns false when there were no arguments.
bool ApplyArguments(JobRequest& job, const std::vector<std::string>& args);

// Applies the options of a URL of the program's own scheme.
void ParseUrl(JobRequest& job, std::string_view text);

// Expands placeholders and metadata references in a metadata value.
std::string ExpandPlaceholders(std::string_view value, const MetadataList& metadata, PlaceholderEnv& env);

// Expands a target path and makes its file name unique.
std::string ResolveTargetName(std::string_view path, PlaceholderEnv& env);

}  // namespace kivo
