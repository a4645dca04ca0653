// Support library: text, number and file-name helpers that every other unit
// uses, plus the start-up values of the program file (uLib_win.cpp).
//
// All texts are single-byte Windows-1252 strings. Helpers never throw: they
// report failure through their result (empty text, -1, false).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

// --- Text helpers (platform-free) -----------------------------------------

// Field n of text (1-based from the start, or -1 = last field from the end).
std::string GetToken(std::string_view text, int n, char sep);

// Replaces the leftmost occurrence of search by replacement and searches again
// from the start until none is left. A pair that could never settle (equal
// texts, or a replacement that contains the search text) gives an empty
// result, as callers rely on; so does a pair whose replacements keep forming
// new occurrences past a fixed limit of growth or work (see uLib.cpp).
std::string ReplaceAll(std::string_view search, std::string_view replacement, std::string_view text);
std::string ReplaceChar(char search, char replacement, std::string_view text);

std::string EscapeControlChars(std::string_view text);
std::string UnescapeControlChars(std::string_view text);

// Windows-1252 case mapping, as CharUpperA/CharLowerA do for that code page.
char UpperChar(char c);
char LowerChar(char c);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Only A-Z/a-z: for names that must compare the same in every locale.
std::string LowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Position of the first case-insensitive occurrence, or npos.
size_t FindNoCase(std::string_view text, std::string_view what);

std::string TitleCase(std::string_view text);
std::string SafeNamePart(std::string_view text);

// Removes blanks and control characters (bytes <= 32) at both ends.
std::string Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);

std::string NthNumberText(std::string_view text, int n);
int32_t FirstNumber(std::string_view text);
std::string ZeroPad(int64_t number, int width);

// --- File-name helpers (platform-free) ------------------------------------

// Text after the last backslash or colon.
std::string ExtractFileName(std::string_view path);
// Text up to and including the last backslash or colon.
std::string ExtractFilePath(std::string_view path);
// Extension with its dot, from the last "." of the file-name part; "" if none.
std::string ExtractFileExt(std::string_view path);
std::string FileNameWithoutExt(std::string_view path);
std::string IncludeTrailingBackslash(std::string_view path);

// --- Platform services (uLib_win.cpp on Windows) --------------------------

// Size of the first directory entry matching the mask; -1 when none matches.
int32_t FirstMatchSize(const std::string& mask);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
bool CreateFolderPath(const std::string& path);
std::string GetUserLoginName();
std::string GetLocalComputerName();

// --- Start-up values of the program file ---------------------------------

// Version values of a program file, read from its "StringFileInfo" block.
class TAppInfo {
public:
    std::string Language = "0409";
    std::string FileName;
    std::string CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks,
        OriginalFilename, ProductName, ProductVersion, Comments;

    void ReadVersionInfo();  // uLib_win.cpp
};

// Derivations of the start-up values from the module path (platform-free).
std::string ModuleFolderOf(std::string_view modulePath);
std::string AppNameOf(std::string_view modulePath);

// Set once by LibStartup, read-only afterwards.
extern std::string ModulePath;
extern std::string ModuleFolder;
extern std::string AppName;
TAppInfo& AppInfo();

void LibStartup();  // uLib_win.cpp
void LibTeardown();

}  // namespace lib
