#include "uKivo.h"

#include <algorithm>

#include "uLib.h"

int32_t LogLevel = 0;

namespace kivo {

namespace {

bool IsDateSeparator(char c) {
    switch (c) {
        case '$':
        case '%':
        case '-':
        case '.':
        case '/':
        case ':':
        case '\\':
        case '\xA4': return true;
        default: return false;
    }
}

bool IsMarker(char c) { return c == '%' || c == '$' || c == '\xA4'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Number(int value, int digits) { return lib::ZeroPad(value, digits); }

// Windows lets these act as wildcards in a search mask, so a prefix that holds
// one cannot be matched against a listing by plain comparison.
bool HasWildcard(std::string_view text) { return text.find_first_of("*?<>\"") != std::string_view::npos; }

// The numbers k >= 1 for which ZeroPad(k, width) + "*" matches rest, added to
// out. ZeroPad gives exactly `width` characters below 10^width, and the plain
// digits (no leading zero) above, so every candidate is a prefix of the digit
// run at the front of rest.
void AddCandidates(std::string_view rest, int width, std::vector<int64_t>& out) {
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // Longer numbers than this can never be the next free one: that is at most
    // one more than the number of taken candidates.
    constexpr size_t kMaxDigits = 18;
    int64_t value = 0;
    for (size_t len = 1; len <= std::min(digits, kMaxDigits); ++len) {
        value = value * 10 + (rest[len - 1] - '0');
        if (len < static_cast<size_t>(width)) continue;
        if (len == static_cast<size_t>(width) ? value >= 1 : rest[0] != '0') out.push_back(value);
    }
}

void AddNameCandidates(const std::string& name, std::string_view prefix, int width, std::vector<int64_t>& out) {
    if (name.size() < prefix.size() || !lib::EqualsNoCase(std::string_view(name).substr(0, prefix.size()), prefix))
        return;
    AddCandidates(std::string_view(name).substr(prefix.size()), width, out);
}

// The first k whose first match of folder + prefix + ZeroPad(k, width) + "*",
// in the order the system lists the folder, is missing or not above 0 bytes:
// computed from one listing instead of a search per k.
std::string NextFreeFromListing(const std::vector<DirEntry>& entries, std::string_view prefix, int width) {
    std::vector<int64_t> candidates;
    std::vector<std::pair<int64_t, int32_t>> firstMatch;  // k, size of its first matching entry
    for (const DirEntry& entry : entries) {
        candidates.clear();
        // A search matches the long name or the short 8.3 alias.
        AddNameCandidates(entry.name, prefix, width, candidates);
        if (!entry.shortName.empty()) AddNameCandidates(entry.shortName, prefix, width, candidates);
        for (int64_t k : candidates) firstMatch.emplace_back(k, entry.size);
    }
    // Stable: the entry listed first stays first for its k.
    std::stable_sort(firstMatch.begin(), firstMatch.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int64_t k = 1;
    for (size_t i = 0; i < firstMatch.size(); ++i) {
        if (firstMatch[i].first < k) continue;  // a later entry for a k already decided
        if (firstMatch[i].first > k || firstMatch[i].second <= 0) break;
        ++k;
    }
    return lib::ZeroPad(k, width);
}

// A prefix with wildcards: ask the system per k. Such a name cannot be created
// anyway, so the search gives up (empty text) after a bounded number of tries.
std::string NextFreeByProbing(const std::string& folder, const std::string& prefix, int width, PlaceholderEnv& env) {
    constexpr int kMaxProbes = 1000;
    for (int k = 1; k <= kMaxProbes; ++k) {
        const std::string candidate = lib::ZeroPad(k, width);
        if (env.FirstMatchSize(folder + prefix + candidate + "*") <= 0) return candidate;
    }
    return {};
}

std::string SequenceNumber(std::string_view placeholder, std::string_view context, PlaceholderEnv& env) {
    const int width = placeholder[2] - '0';
    const std::string folder = lib::IncludeTrailingBackslash(lib::ExtractFilePath(context));
    const std::string name = lib::ExtractFileName(context);
    const size_t at = name.find(placeholder);
    const std::string prefix = at == std::string::npos ? std::string() : name.substr(0, at);
    if (HasWildcard(prefix)) return NextFreeByProbing(folder, prefix, width, env);
    return NextFreeFromListing(env.ListFolder(folder), prefix, width);
}

}  // namespace

bool IsSequencePlaceholder(std::string_view placeholder) {
    return placeholder.size() == 3 && placeholder[0] == '%' && placeholder[1] == 'i' && placeholder[2] >= '1' &&
           placeholder[2] <= '9';
}

bool IsPlaceholderChar(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 192;
}

bool IsDateFormat(std::string_view text) {
    if (text.empty()) return false;
    for (;;) {
        if (IsDateSeparator(text.front())) text.remove_prefix(1);
        const auto token = std::find_if(DateFormatTokens.begin(), DateFormatTokens.end(),
                                        [&](std::string_view t) { return lib::StartsWith(text, t); });
        if (token == DateFormatTokens.end()) return false;
        text.remove_prefix(token->size());
        if (text.empty()) return true;
    }
}

std::string GetPlaceholder(int n, std::string_view text) {
    if (text.empty() || n <= 0) return {};
    size_t at = std::string_view::npos;
    for (int seen = 0; seen < n; ++seen) {
        at = text.find('%', at == std::string_view::npos ? 0 : at + 1);
        if (at == std::string_view::npos) return {};
    }
    size_t end = at + 1;
    while (end < text.size() && IsPlaceholderChar(text[end])) ++end;
    return std::string(text.substr(at, end - at));
}

std::string EvaluatePlaceholder(std::string_view placeholder, std::string_view context, PlaceholderEnv& env) {
    if (placeholder.empty()) return {};
    if (placeholder == "%usr") return env.UserLoginName();
    if (IsDateFormat(placeholder)) {
        if (IsMarker(placeholder.front())) placeholder.remove_prefix(1);
        return FormatDateTime(placeholder, env.Now(), env);
    }
    if (!context.empty() && IsSequencePlaceholder(placeholder)) return SequenceNumber(placeholder, context, env);
    return {};
}

std::string FormatDateTime(std::string_view format, const LocalTime& t, PlaceholderEnv& env) {
    std::string out;
    char lastToken = ' ';
    size_t i = 0;
    while (i < format.size()) {
        const char starter = format[i];
        size_t count = 1;
        while (i + count < format.size() && format[i + count] == starter) ++count;
        i += count;
        if (!IsAsciiLetter(starter)) {
            out.append(count, starter);
            continue;
        }
        char token = lib::LowerAscii(std::string(1, starter))[0];
        // Minutes are written with m as well: an m run right after an h run
        // (other letters in between break the rule, separators do not).
        if (token == 'm' && lastToken == 'h') token = 'n';
        lastToken = token;
        switch (token) {
            case 'y': out += count <= 2 ? Number(t.year % 100, 2) : Number(t.year, 4); break;
            case 'm':
                if (count <= 2)
                    out += Number(t.month, static_cast<int>(count));
                else
                    out += env.MonthName(t.month, count == 3);
                break;
            case 'd':
                if (count <= 2)
                    out += Number(t.day, static_cast<int>(count));
                else if (count <= 4)
                    out += env.DayName(t.dayOfWeek, count == 3);
                else if (count == 5)
                    out += env.ShortDate(t);
                else
                    out += env.LongDate(t);
                break;
            case 'c':
                out += env.ShortDate(t);
                if (t.hour != 0 || t.minute != 0 || t.second != 0) out += " " + env.LongTime(t);
                break;
            case 'h': out += Number(t.hour, count == 1 ? 1 : 2); break;
            case 'n': out += Number(t.minute, count == 1 ? 1 : 2); break;
            case 's': out += Number(t.second, count == 1 ? 1 : 2); break;
            default: out.append(count, starter); break;
        }
    }
    return out;
}

}  // namespace kivo
