// Platform-free logic of the main window: the job request, options, URL
// parsing, metadata expansion and target naming.
#include "kivo_main.h"

#include "uLib.h"
#include "uLog.h"

namespace kivo {

std::string MetadataList::NameOf(std::string_view entry) {
    return std::string(entry.substr(0, entry.find('=')));
}

std::string MetadataList::ValueOf(std::string_view entry) {
    const size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(entry.substr(eq + 1));
}

std::string MetadataList::Value(std::string_view name) const {
    for (const std::string& entry : Items)
        if (entry.find('=') != std::string::npos && lib::EqualsNoCase(NameOf(entry), name)) return ValueOf(entry);
    return {};
}

std::string MetadataList::Text() const {
    std::string text;
    for (const std::string& entry : Items) text += entry + "\r\n";
    return text;
}

bool JobRequest::HasTarget() const {
    return !ArchivePlace.empty() || !TemplateFile.empty() || !DocumentPath.empty() || !TemplateUrl.empty() ||
           !ExplorerFolder.empty();
}

void JobRequest::Reset() {
    ResultPath.clear();
    ArchivePlace.clear();
    DocumentName.clear();
    FillBookmarks = WriteWindowsMetadata = WriteSidecar = Install = ShowDialog = false;
    TemplateFile.clear();
    DocumentPath.clear();
    RootFolder.clear();
    TemplateUrl.clear();
    ExplorerFolder.clear();
    Metadata.Clear();
}

// --- to be completed: options, URL, expansion, naming ---------------------

void ApplyOption(JobRequest&, std::string_view, std::string_view) {}
std::vector<std::string> SplitCommandLine(std::string_view) { return {}; }
bool ApplyArguments(JobRequest&, const std::vector<std::string>& args) { return !args.empty(); }
void ParseUrl(JobRequest&, std::string_view) {}
std::string ExpandPlaceholders(std::string_view value, const MetadataList&, PlaceholderEnv&) {
    return std::string(value);
}
std::string ResolveTargetName(std::string_view path, PlaceholderEnv&) { return std::string(path); }

}  // namespace kivo
