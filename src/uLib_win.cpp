// Win32 side of the support library.
#include <windows.h>

#include <lmcons.h>

#include <vector>

#include "uLib.h"
#include "win_util.h"

namespace win {

// Asks for the value's type and byte size first with no buffer, then reads into a buffer of that
// size. A missing value, a failed read or a type other than REG_SZ or REG_EXPAND_SZ gives an empty
// result. An empty name passes a null value name, which reads the key's default value.
std::string RegReadString(HKEY key, const std::string& name) {
    DWORD type = 0, size = 0;
    const char* valueName = name.empty() ? nullptr : name.c_str();
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    std::string value(size, '\0');
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    // The second call may report fewer bytes than the first. Stored strings usually carry one or
    // more terminating nulls, which are stripped after this so only the text remains.
    value.resize(std::min<size_t>(size, value.size()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

// FormatMessage allocates the buffer itself, and it is freed here. When a module is given, its
// message table is searched as well as the system's. System texts end with a line break, so
// trailing CR, LF and blanks are cut.
std::string MessageText(DWORD error, HMODULE module) {
    char* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                        (module ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    const DWORD len = FormatMessageA(flags, module, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = len ? std::string(buffer, len) : std::string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Never returns an empty text: a code with no message text becomes "Error " followed by the
// number.
std::string SystemMessage(DWORD error) {
    const std::string text = MessageText(error);
    return text.empty() ? "Error " + std::to_string(error) : text;
}

// Converts from the ANSI code page in two passes, first to measure and then to convert. If the
// measuring call fails, len is 0 and the result is empty.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int len = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(len), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), len);
    return wide;
}

}  // namespace win

namespace lib {

// Only the first entry that FindFirstFileA matches counts, and it may be a folder. unique_hfind
// closes the search handle on return.
int32_t FirstMatchSize(const std::string& mask) {
    WIN32_FIND_DATAA data{};
    win::unique_hfind find(FindFirstFileA(mask.c_str(), &data));
    if (!find) return -1;
    return static_cast<int32_t>(data.nFileSizeLow);
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Strips one trailing backslash and creates the parents first, recursively. For example, "C:\a\b\"
// recurses to "C:\a" and then to "C:", which has fewer than 3 characters and counts as done; C:\a
// and then C:\a\b are created on the way back. A bare relative name of 3 or more characters has an
// empty parent and fails.
bool CreateFolderPath(const std::string& path) {
    if (path.empty()) return false;
    std::string folder = path;
    if (folder.back() == '\\') folder.pop_back();
    if (folder.size() < 3 || FolderExists(folder)) return true;
    const std::string parent = ExtractFilePath(folder);
    // Stops the recursion when ExtractFilePath cannot shorten the path, for example "AB:", which
    // ends in a colon.
    if (parent == folder) return true;
    if (!CreateFolderPath(parent)) return false;
    // A folder that another process created in the meantime makes CreateDirectoryA fail, but it
    // still counts as success.
    return CreateDirectoryA(folder.c_str(), nullptr) || FolderExists(folder);
}

std::string GetUserLoginName() {
    char name[256];
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? std::string(name) : std::string();
}

std::string GetLocalComputerName() {
    char name[256];
    DWORD size = sizeof name;
    // On success, GetComputerNameA sets size to the length without the terminator, so no separate
    // length scan is needed.
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

// FileName and Language must be set first. Each value is looked up under Language followed by
// 04E4, for example "\StringFileInfo\041D04E4\CompanyName". A value that is not found leaves its
// field unchanged.
void TAppInfo::ReadVersionInfo() {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &ignored);
    if (size == 0) return;
    std::vector<char> buffer(size);
    if (!GetFileVersionInfoA(FileName.c_str(), 0, size, buffer.data())) return;

    const struct {
        const char* key;
        std::string TAppInfo::*field;
    } keys[] = {
        {"CompanyName", &TAppInfo::CompanyName},           {"FileDescription", &TAppInfo::FileDescription},
        {"FileVersion", &TAppInfo::FileVersion},           {"InternalName", &TAppInfo::InternalName},
        {"LegalCopyright", &TAppInfo::LegalCopyright},     {"LegalTradeMarks", &TAppInfo::LegalTrademarks},
        {"OriginalFilename", &TAppInfo::OriginalFilename}, {"ProductName", &TAppInfo::ProductName},
        {"ProductVersion", &TAppInfo::ProductVersion},     {"Comments", &TAppInfo::Comments},
    };
    for (const auto& k : keys) {
        const std::string block = "\\StringFileInfo\\" + Language + "04E4\\" + k.key;
        char* value = nullptr;
        UINT len = 0;
        // len may count a terminator or none, so strnlen bounds the copy to len and stops at the
        // first null.
        if (VerQueryValueA(buffer.data(), block.c_str(), reinterpret_cast<void**>(&value), &len) && value)
            this->*k.field = std::string(value, strnlen(value, len));
    }
}

// The order matters: ModulePath comes first, because ModuleFolder and AppName derive from it.
// AppInfo is reset before its Language and FileName are set, so no value from an earlier run
// survives. The full path is used for the folder only when it fits the buffer.
void LibStartup() {
    char path[MAX_PATH] = {};
    const DWORD len = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ModulePath.assign(path, len);

    char full[MAX_PATH * 4] = {};
    const DWORD fullLen = GetFullPathNameA(ModulePath.c_str(), sizeof full, full, nullptr);
    ModuleFolder = ModuleFolderOf(fullLen && fullLen < sizeof full ? std::string(full, fullLen) : ModulePath);
    AppName = AppNameOf(ModulePath);

    TAppInfo& info = AppInfo();
    info = TAppInfo();
    // This replaces the default "0409" for the program's own file.
    info.Language = "041D";
    info.FileName = ModulePath;
    info.ReadVersionInfo();
}

}  // namespace lib
