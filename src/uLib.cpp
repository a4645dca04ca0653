// Platform-free part of the support library. Win32 calls live in uLib_win.cpp.
#include "uLib.h"

#include <algorithm>
#include <cstddef>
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

// True when a replacement, with suitable text on either side, can form a new
// occurrence of search that overlaps it. Pairs too long to check count as
// able to.
bool CanRecreate(std::string_view search, std::string_view replacement) {
    constexpr size_t kMaxChecked = 1024;
    if (search.size() + replacement.size() > kMaxChecked) return true;
    const auto s = static_cast<std::ptrdiff_t>(search.size());
    const auto r = static_cast<std::ptrdiff_t>(replacement.size());
    // An occurrence starting at offset j from the replacement's first
    // character overlaps it for every j in (-s, r).
    for (std::ptrdiff_t j = 1 - s; j < r; ++j) {
        if (j >= 0 && j + s <= r) continue;  // inside: the replacement does not contain search
        bool agrees = true;
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, -j); k < s && j + k < r && agrees; ++k)
            agrees = search[static_cast<size_t>(k)] == replacement[static_cast<size_t>(j + k)];
        if (agrees) return true;
    }
    return false;
}

}  // namespace

std::string GetToken(std::string_view text, int n, char sep) {
    if (n == 0 || text.empty()) return {};
    // 64-bit positions and counts: long is 32 bits on Windows, where -INT_MIN
    // would overflow.
    const int64_t len = static_cast<int64_t>(text.size());
    const int64_t rounds = n > 0 ? int64_t{n} : -int64_t{n};
    std::string_view field;
    if (n > 0) {
        int64_t cursor = -1;  // before the first character
        for (int64_t round = 0; round < rounds; ++round) {
            if (cursor >= len - 1) return {};
            const int64_t start = cursor + 1;
            const size_t next = text.find(sep, static_cast<size_t>(start));
            const int64_t end = next == std::string_view::npos ? len : static_cast<int64_t>(next);
            field = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
            cursor = end;
        }
        return std::string(field);
    }
    int64_t cursor = len;  // after the last character
    for (int64_t round = 0; round < rounds; ++round) {
        if (cursor <= 0) return {};
        const int64_t end = cursor;
        const size_t prev = text.rfind(sep, static_cast<size_t>(end - 1));
        const int64_t start = prev == std::string_view::npos ? 0 : static_cast<int64_t>(prev) + 1;
        field = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        cursor = start - 1;
    }
    return std::string(field);
}

std::string ReplaceAll(std::string_view search, std::string_view replacement, std::string_view text) {
    if (search == replacement) return {};
    if (search.empty()) return std::string(text);
    if (replacement.find(search) != std::string_view::npos) return {};

    // The result is defined as "replace the leftmost occurrence, then search
    // again from the start". When no replacement can help form a new
    // occurrence, that is one left-to-right pass. Every caller's pair is of
    // that kind, and such a pair settles on any text, however long.
    if (!CanRecreate(search, replacement)) return ReplaceEvery(text, search, replacement);

    // Otherwise the text is rewritten step by step. Text left of a replacement
    // held no occurrence, so the next leftmost one ends at the earliest
    // position that the scan below reaches: `done` is the settled front, and
    // `pending` holds the rest in reverse, with the replacement pushed back
    // onto it to be scanned again. Each step costs the pattern lengths, not
    // the text's.
    //
    // Some such pairs never settle: "ab" -> "bbaa" in "abb" grows by "b" at
    // the front and "a" at the back every two steps, forever. Others settle
    // only after exponential growth ("ab" -> "bba"). Values come from web
    // pages, so a pair that grows the text by more than kMaxGrowth or takes
    // more than kMaxWork character operations is refused like the pairs above.
    // A pair whose replacement is shorter always settles and is never refused.
    constexpr size_t kMaxGrowth = 64 * 1024;
    constexpr uint64_t kMaxWork = 16ull * 1024 * 1024;
    const bool shrinks = replacement.size() < search.size();
    const size_t maxLength = text.size() + kMaxGrowth;
    std::string done;
    done.reserve(text.size());
    std::string pending(text.rbegin(), text.rend());
    uint64_t work = 0;
    while (!pending.empty()) {
        done.push_back(pending.back());
        pending.pop_back();
        if (done.size() < search.size() ||
            done.compare(done.size() - search.size(), search.size(), search.data(), search.size()) != 0)
            continue;
        work += search.size() + replacement.size() * (search.size() + 1);
        if (!shrinks &&
            (work > kMaxWork || done.size() + pending.size() - search.size() + replacement.size() > maxLength))
            return {};
        done.resize(done.size() - search.size());
        pending.append(replacement.rbegin(), replacement.rend());
    }
    return done;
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
        if (c >= 58 && c <= 64)
            ch = '-';
        else if (c >= 224 && c <= 230)
            ch = 'a';
        else if (c >= 232 && c <= 235)
            ch = 'e';
        else if (c >= 236 && c <= 239)
            ch = 'i';
        else if (c >= 242 && c <= 248)
            ch = 'o';
        else if (c >= 249 && c <= 252)
            ch = 'u';
        else
            ch = '_';
    }
    return out;
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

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
