// Platform-free logic of the main window: the job request, options, URL
// parsing, metadata expansion and target naming.
#include "kivo_main.h"

#include <algorithm>
#include <array>
#include <map>

#include "uLib.h"
#include "uLog.h"

namespace kivo {

std::string MetadataList::NameOf(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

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
    for (const std::string& entry : Items) text += (text.empty() ? "" : "\r\n") + entry;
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

// --- Options ----------------------------------------------------------------

namespace {

enum class Target {
    ArchivePlace,
    DocumentName,
    Install,
    FillBookmarks,
    WriteWindowsMetadata,
    WriteSidecar,
    ShowDialog,
    TemplateFile,
    DocumentPath,
    LogLevel,
    RootFolder,
    TemplateUrl,
    ExplorerFolder,
};

struct OptionRow {
    Target target;
    std::array<std::string_view, 5> aliases;  // unused places are empty
};

// Rows are tried in order; the first with a matching alias wins.
constexpr OptionRow kOptions[] = {
    {Target::ArchivePlace, {"a", "/a", "-a", "--arkivplats"}},
    {Target::DocumentName, {"b", "/b", "-b", "--ben", "--name"}},
    {Target::Install, {"i", "/i", "-i", "--install", "/install"}},
    {Target::FillBookmarks, {"bm", "/bm", "-bm", "--bookmarks"}},
    {Target::WriteWindowsMetadata, {"wm", "/wm", "-wm", "--windows"}},
    {Target::WriteSidecar, {"md", "/md", "-md", "--mdfil", "--plexa"}},
    {Target::ShowDialog, {"d", "/d", "-d", "--dlg", "--dialog"}},
    {Target::TemplateFile, {"f", "/f", "-f", "--filnamn", "--filename"}},
    {Target::DocumentPath, {"h", "/h", "-h", "--handling", "--document"}},
    {Target::LogLevel, {"l", "/l", "-l", "--loglevel"}},
    {Target::RootFolder, {"r", "/r", "-r", "--root"}},
    {Target::TemplateUrl, {"u", "/u", "-u", "--url"}},
    {Target::ExplorerFolder, {"x", "/x", "-x", "--explorer"}},
};

// Bare switches of the command line; LogLevel stands for the help switches.
constexpr OptionRow kSwitches[] = {
    {Target::LogLevel, {"?", "/?", "-?", "--help", "--debug"}},
    {Target::Install, {"i", "/i", "-i", "--install", "/install"}},
    {Target::FillBookmarks, {"bm", "/bm", "-bm", "--bookmarks"}},
    {Target::WriteWindowsMetadata, {"wm", "/wm", "-wm", "--windows"}},
    {Target::WriteSidecar, {"md", "/md", "-md", "--mdfil", "--plexa"}},
    {Target::ShowDialog, {"d", "/d", "-d", "--dlg", "--dialog"}},
};

template <size_t N>
const OptionRow* FindRow(const OptionRow (&rows)[N], std::string_view name) {
    for (const OptionRow& row : rows)
        for (std::string_view alias : row.aliases)
            if (!alias.empty() && lib::EqualsNoCase(alias, name)) return &row;
    return nullptr;
}

bool* FlagOf(JobRequest& job, Target target) {
    switch (target) {
        case Target::Install: return &job.Install;
        case Target::FillBookmarks: return &job.FillBookmarks;
        case Target::WriteWindowsMetadata: return &job.WriteWindowsMetadata;
        case Target::WriteSidecar: return &job.WriteSidecar;
        case Target::ShowDialog: return &job.ShowDialog;
        default: return nullptr;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A signed 32-bit integer in decimal, or in hexadecimal after "$", "x" or
// "0x"; 9 (everything) for anything else.
int32_t ParseLogLevel(std::string_view text) {
    constexpr int32_t kInvalid = 9;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return kInvalid;
    int64_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base) return kInvalid;
        value = value * base + digit;
        if (value > int64_t{INT32_MAX} + 1) return kInvalid;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return kInvalid;
    return static_cast<int32_t>(value);
}

// Every run of backslashes becomes one, then every "/" a backslash: so
// \\server\share loses a backslash while //server/share keeps both.
std::string NormalisePath(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != '\\' || out.empty() || out.back() != '\\') out += c;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string TemplatePath(std::string_view value) {
    if (lib::StartsWith(value, "file:///")) value.remove_prefix(8);
    if (lib::StartsWith(value, "file://")) value.remove_prefix(7);
    return NormalisePath(value);
}

bool IsSplitChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

// name=value: the name trimmed, the value cut to 80 characters and trimmed.
void ApplyAssignment(JobRequest& job, std::string_view text) {
    constexpr size_t kMaxValue = 80;
    const size_t eq = text.find('=');
    ApplyOption(job, lib::Trim(text.substr(0, eq)), lib::Trim(text.substr(eq + 1, kMaxValue)));
}

}  // namespace

void ApplyOption(JobRequest& job, std::string_view name, std::string_view value) {
    const OptionRow* row = FindRow(kOptions, name);
    if (!row) {
        // Only metadata values are decoded; other values are taken as written.
        if (name.size() > 2)
            job.Metadata.Add(std::string(name) + "=" + lib::ReplaceAll("%20", " ", lib::ReplaceAll("+", " ", value)));
        return;
    }
    if (bool* flag = FlagOf(job, row->target)) {
        *flag = value == "1";
        return;
    }
    switch (row->target) {
        case Target::ArchivePlace: job.ArchivePlace = value; break;
        case Target::DocumentName: job.DocumentName = value; break;
        case Target::TemplateFile: job.TemplateFile = TemplatePath(value); break;
        case Target::DocumentPath: job.DocumentPath = NormalisePath(value); break;
        case Target::LogLevel: LogLevel = ParseLogLevel(value); break;
        case Target::RootFolder: job.RootFolder = NormalisePath(value); break;
        case Target::TemplateUrl: job.TemplateUrl = value; break;
        case Target::ExplorerFolder: job.ExplorerFolder = NormalisePath(value); break;
        default: break;
    }
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> args;
    size_t i = 0;
    for (;;) {
        while (i < commandLine.size() && IsSplitChar(commandLine[i])) ++i;
        if (i == commandLine.size()) return args;
        std::string arg;
        bool quoted = false;
        for (; i < commandLine.size() && (quoted || !IsSplitChar(commandLine[i])); ++i) {
            if (commandLine[i] == '"')
                quoted = !quoted;
            else
                arg += commandLine[i];
        }
        // A pair of quotes with nothing between is no argument: kivo.exe ""
        // counts as started without arguments.
        if (!arg.empty()) args.push_back(std::move(arg));
    }
}

bool ApplyArguments(JobRequest& job, const std::vector<std::string>& args) {
    if (args.empty()) return false;
    for (const std::string& arg : args) {
        if (arg.find('=') != std::string::npos) {
            ApplyAssignment(job, arg);
            continue;
        }
        const OptionRow* row = FindRow(kSwitches, lib::LowerCase(arg));
        if (!row) continue;
        if (bool* flag = FlagOf(job, row->target))
            *flag = true;
        else
            LogLevel = 9;
    }
    return true;
}

void ParseUrl(JobRequest& job, std::string_view text) {
    text.remove_prefix(std::min<size_t>(7, text.size()));  // the scheme and "://", whatever they are
    const size_t query = text.find('?');
    if (query != std::string_view::npos) text.remove_prefix(query + 1);
    const std::string rest = lib::ReplaceAll("&metadata=", "&", text);
    // A DDE macro may end with a line break: CR and LF end a piece as "&" does.
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("&\r\n", start);
        if (end == std::string::npos) end = rest.size();
        std::string_view piece = std::string_view(rest).substr(start, end - start);
        if (!piece.empty() && piece.back() == '/') piece.remove_suffix(1);
        if (piece.find('=') != std::string_view::npos) ApplyAssignment(job, piece);
        start = end + 1;
    }
}

// --- Placeholders and naming -------------------------------------------------

namespace {

// Values may come from web pages and references may expand into more
// references: a text that would grow past this is given up (empty text), as
// a reference that contains itself is.
constexpr size_t kMaxExpandedLength = 64 * 1024;

// Stands in for a "%" whose reference found no value, so that the next round
// looks at the next "%"; turned back into "%" at the end.
constexpr char kSkippedMarker = '\x1E';

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

size_t NameEnd(std::string_view text, size_t percent) {
    size_t end = percent + 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    return end;
}

size_t PlaceholderEnd(std::string_view text, size_t percent) {
    size_t end = percent + 1;
    while (end < text.size() && IsPlaceholderChar(text[end])) ++end;
    return end;
}

// "$" and "¤" for "%", then "%20" for a blank.
std::string NormaliseMarkers(std::string_view text) {
    std::string out = lib::ReplaceChar('$', '%', lib::ReplaceChar('\xA4', '%', text));
    if (out.find("%20") != std::string::npos) out = lib::ReplaceAll("%20", " ", out);
    return out;
}

// Occurrences of the whole reference "%" + name: a longer name that begins
// with the same letters is another reference.
size_t CountReferences(std::string_view text, std::string_view name) {
    size_t count = 0;
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1))
        if (NameEnd(text, at) - at - 1 == name.size() && text.compare(at + 1, name.size(), name) == 0) ++count;
    return count;
}

std::string ReplaceReferences(std::string_view text, std::string_view name, std::string_view value) {
    std::string out;
    size_t pos = 0;
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', pos)) {
        const size_t end = NameEnd(text, at);
        out.append(text.substr(pos, at - pos));
        if (end - at - 1 == name.size() && text.compare(at + 1, name.size(), name) == 0)
            out.append(value);
        else
            out.append(text.substr(at, end - at));
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

// Every placeholder is visited, left to right, and only whole placeholders
// are replaced ("%yy" does not touch "%yyyy"). The ones that give a value
// here (user, date formats; a sequence number needs a folder and gives
// nothing) are replaced; all others stay as written for the metadata pass.
std::string ExpandKnownPlaceholders(std::string_view text, PlaceholderEnv& env) {
    std::map<std::string, std::string, std::less<>> values;  // one value per placeholder text
    std::string out;
    size_t pos = 0;
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', pos)) {
        const size_t end = PlaceholderEnd(text, at);
        const std::string_view placeholder = text.substr(at, end - at);
        out.append(text.substr(pos, at - pos));
        if (placeholder == "%usr" || IsDateFormat(placeholder) || IsSequencePlaceholder(placeholder)) {
            auto it = values.find(placeholder);
            if (it == values.end()) it = values.emplace(placeholder, EvaluatePlaceholder(placeholder, {}, env)).first;
            out.append(it->second);
        } else {
            out.append(placeholder);
        }
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

std::string ResolveReferences(std::string text, const MetadataList& metadata) {
    constexpr int kMaxRounds = 100;
    for (int round = 0; round < kMaxRounds; ++round) {
        const size_t at = text.find('%');
        if (at == std::string::npos) break;
        const std::string name = text.substr(at + 1, NameEnd(text, at) - at - 1);
        const std::string value = lib::Trim(metadata.Value(name));
        if (LogLevel > 3) LogMessage(name + "=" + value);
        if (value.empty()) {
            text[at] = kSkippedMarker;
            continue;
        }
        const size_t count = CountReferences(text, name);
        const size_t grownBy = count * value.size();
        if (CountReferences(value, name) > 0 ||
            text.size() - count * (name.size() + 1) + grownBy > std::max(kMaxExpandedLength, text.size())) {
            text.clear();
            break;
        }
        text = ReplaceReferences(text, name, value);
    }
    return lib::ReplaceChar(kSkippedMarker, '%', text);
}

}  // namespace

std::string ExpandPlaceholders(std::string_view value, const MetadataList& metadata, PlaceholderEnv& env) {
    std::string text = ExpandKnownPlaceholders(NormaliseMarkers(value), env);
    if (metadata.Empty()) return text;
    return ResolveReferences(std::move(text), metadata);
}

std::string ResolveTargetName(std::string_view path, PlaceholderEnv& env) {
    // The path as literal pieces and placeholders. Each placeholder text is
    // evaluated once, at its first place, and replaces every whole placeholder
    // of that text; values put in are not read as placeholders again.
    struct Piece {
        std::string text;
        bool placeholder = false;
    };
    const std::string source = NormaliseMarkers(path);
    std::vector<Piece> pieces;
    size_t pos = 0;
    for (size_t at = source.find('%'); at != std::string::npos; at = source.find('%', pos)) {
        if (at > pos) pieces.push_back({source.substr(pos, at - pos), false});
        pos = PlaceholderEnd(source, at);
        pieces.push_back({source.substr(at, pos - at), true});
    }
    if (pos < source.size()) pieces.push_back({source.substr(pos), false});

    auto join = [&pieces] {
        std::string text;
        for (const Piece& piece : pieces) text += piece.text;
        return text;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].placeholder) continue;
        const std::string placeholder = pieces[i].text;
        // A sequence number counts the files named by the part of the name
        // already expanded before it; nothing else reads the context.
        const std::string context = IsSequencePlaceholder(placeholder) ? join() : std::string();
        const std::string value = EvaluatePlaceholder(placeholder, context, env);
        for (size_t j = i; j < pieces.size(); ++j) {
            if (!pieces[j].placeholder || pieces[j].text != placeholder) continue;
            pieces[j].text = value;
            pieces[j].placeholder = false;
        }
    }
    const std::string expanded = join();
    if (!env.FileExists(expanded)) return expanded;

    // Each try asks the file system once; a folder holding a million of this
    // name is not served (empty text, which no job can write to).
    constexpr int kMaxSuffix = 1000000;
    const std::string stem = lib::ExtractFilePath(expanded) + lib::FileNameWithoutExt(expanded) + "_";
    const std::string ext = lib::ExtractFileExt(expanded);
    for (int k = 1; k <= kMaxSuffix; ++k) {
        std::string candidate = stem + std::to_string(k) + ext;
        if (!env.FileExists(candidate)) return candidate;
    }
    return {};
}

}  // namespace kivo
