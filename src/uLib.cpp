// Platform-free part of the support library. Win32 calls live in uLib_win.cpp.
#include "uLib.h"

#include <algorithm>
#include <cstdlib>

namespace lib {

namespace {

bool IsFieldSep(char c) { return c == ' ' || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPathSep(char c) { return c == '\\' || c == ':'; }

// Plain left-to-right replacement for pairs that cannot recreate themselves.
std::string ReplaceEvery(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(what, pos)) != std::string_view::npos; pos = hit + what.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(with);
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

std::string GetToken(std::string_view text, int n, char sep) {
    if (n == 0 || text.empty()) return {};
    const long len = static_cast<long>(text.size());
    if (n > 0) {
        long cursor = -1;  // before the first character
        std::string_view field;
        for (int round = 0; round < n; ++round) {
            if (cursor >= len - 1) return {};
            const long start = cursor + 1;
            size_t next = text.find(sep, static_cast<size_t>(start));
            const long end = next == std::string_view::npos ? len : static_cast<long>(next);
            field = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
            cursor = end;
        }
        return std::string(field);
    }
    long cursor = len;  // after the last character
    std::string_view field;
    for (long round = 0; round < -static_cast<long>(n); ++round) {
        if (cursor <= 0) return {};
        const long end = cursor;
        size_t prev = text.rfind(sep, static_cast<size_t>(end - 1));
        const long start = prev == std::string_view::npos ? 0 : static_cast<long>(prev) + 1;
        field = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        cursor = start - 1;
    }
    return std::string(field);
}

std::string ReplaceAll(std::string_view search, std::string_view replacement, std::string_view text) {
    if (search == replacement || replacement.find(search) != std::string_view::npos) return {};
    if (search.empty()) return std::string(text);

    // The result is defined as "replace the leftmost occurrence, then search
    // again from the start". Text before a replacement held no occurrence, so a
    // new one can only begin where it overlaps the inserted text: resuming
    // there gives the same result in linear time per step.
    //
    // Some pairs never settle (the replacement recreates the search text across
    // its edge and the text grows on every step, e.g. "ab" -> "bbaa" in "ab").
    // Values come from web pages, so growth and the number of steps are capped;
    // a pair that passes either cap is refused like any other unsettled pair.
    constexpr size_t kMaxLength = 64 * 1024;
    constexpr size_t kMaxSteps = 64 * 1024;
    std::string out(text);
    size_t from = 0;
    for (size_t steps = 0;; ++steps) {
        const size_t hit = out.find(search, from);
        if (hit == std::string::npos) return out;
        if (steps >= kMaxSteps || out.size() - search.size() + replacement.size() > kMaxLength) return {};
        out.replace(hit, search.size(), replacement);
        from = hit >= search.size() - 1 ? hit - (search.size() - 1) : 0;
    }
}

std::string ReplaceChar(char search, char replacement, std::string_view text) {
    if (search == replacement) return {};
    std::string out(text);
    std::replace(out.begin(), out.end(), search, replacement);
    return out;
}

std::string EscapeControlChars(std::string_view text) {
    std::string s = ReplaceEvery(text, "\r\n", "\\n");
    s = ReplaceEvery(s, "\n", "\\n");
    s = ReplaceEvery(s, "\r", "\\r");
    return ReplaceEvery(s, "\t", "\\t");
}

std::string UnescapeControlChars(std::string_view text) {
    std::string s = ReplaceEvery(text, "\\r", "\r");
    s = ReplaceEvery(s, "\\n", "\r\n");
    return ReplaceEvery(s, "\\t", "\t");
}

char UpperChar(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
    switch (c) {
        case 0x9A: return static_cast<char>(0x8A);  // s caron
        case 0x9C: return static_cast<char>(0x8C);  // oe
        case 0x9E: return static_cast<char>(0x8E);  // z caron
        case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
        default: return ch;
    }
}

char LowerChar(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
    switch (c) {
        case 0x8A: return static_cast<char>(0x9A);
        case 0x8C: return static_cast<char>(0x9C);
        case 0x8E: return static_cast<char>(0x9E);
        case 0x9F: return static_cast<char>(0xFF);
        default: return ch;
    }
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperChar(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

size_t FindNoCase(std::string_view text, std::string_view what) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (size_t i = 0; i + what.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, what.size()), what)) return i;
    return std::string_view::npos;
}

std::string TitleCase(std::string_view text) {
    std::string out(text);
    bool wordStart = true;
    const size_t len = out.size();
    for (size_t i = 0; i < len; ++i) {
        // A one-letter word stays lower case unless its separator ends the text.
        if (wordStart && i + 2 < len && IsFieldSep(out[i + 1])) wordStart = false;
        out[i] = wordStart ? UpperChar(out[i]) : LowerChar(out[i]);
        wordStart = IsFieldSep(out[i]);
    }
    return out;
}

std::string SafeNamePart(std::string_view text) {
    std::string out = LowerCase(text);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '!' || c == '-' || c == '_' || IsDigit(ch) || (c >= 'a' && c <= 'z')) continue;
        if (c >= 58 && c <= 64) ch = '-';
        else if (c >= 224 && c <= 230) ch = 'a';
        else if (c >= 232 && c <= 235) ch = 'e';
        else if (c >= 236 && c <= 239) ch = 'i';
        else if (c >= 242 && c <= 248) ch = 'o';
        else if (c >= 249 && c <= 252) ch = 'u';
        else ch = '_';
    }
    return out;
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string NthNumberText(std::string_view text, int n) {
    std::string_view number;
    for (int round = 0; round < n; ++round) {
        while (!text.empty() && !IsDigit(text.front())) text.remove_prefix(1);
        if (text.empty()) return {};
        size_t run = 0;
        while (run < text.size() && IsDigit(text[run])) ++run;
        number = text.substr(0, run);
        text.remove_prefix(run);
    }
    return std::string(number);
}

int32_t FirstNumber(std::string_view text) {
    const std::string digits = NthNumberText(text, 1);
    if (digits.empty()) return -1;
    int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return -1;
    }
    return static_cast<int32_t>(value);
}

std::string ZeroPad(int64_t number, int width) {
    std::string s = std::to_string(number);
    if (width > 0 && s.size() < static_cast<size_t>(width)) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

std::string ExtractFileName(std::string_view path) {
    size_t i = path.size();
    while (i > 0 && !IsPathSep(path[i - 1])) --i;
    return std::string(path.substr(i));
}

std::string ExtractFilePath(std::string_view path) {
    size_t i = path.size();
    while (i > 0 && !IsPathSep(path[i - 1])) --i;
    return std::string(path.substr(0, i));
}

std::string ExtractFileExt(std::string_view path) {
    const std::string name = ExtractFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileNameWithoutExt(std::string_view path) {
    const std::string name = ExtractFileName(path);
    return name.substr(0, name.rfind('.'));
}

std::string IncludeTrailingBackslash(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != '\\') out += '\\';
    return out;
}

std::string ModulePath;
std::string ModuleFolder;
std::string AppName;

TAppInfo& AppInfo() {
    static TAppInfo info;
    return info;
}

std::string ModuleFolderOf(std::string_view modulePath) {
    std::string folder = ExtractFilePath(modulePath);
    if (StartsWith(folder, "\\\\?\\")) folder.erase(0, 4);
    return folder;
}

std::string AppNameOf(std::string_view modulePath) {
    std::string name = ExtractFileName(modulePath);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot, 12);
    return name;
}

void LibTeardown() {
    AppInfo() = TAppInfo();
    ModulePath.clear();
    ModuleFolder.clear();
    AppName.clear();
}

}  // namespace lib
