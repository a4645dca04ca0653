// Win32 side of uKivo: launching helpers and the system's placeholder services.
#include "uKivo_win.h"

#include "uLib.h"
#include "uLog.h"
#include "win_util.h"

namespace kivo {

namespace {

SYSTEMTIME ToSystemTime(const LocalTime& t) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    st.wDayOfWeek = static_cast<WORD>(t.dayOfWeek);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    return st;
}

std::string LocaleText(LCTYPE type) {
    char buffer[128] = {};
    const int len = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    return len > 0 ? std::string(buffer) : std::string();
}

std::string DateText(DWORD flags, const LocalTime& t) {
    const SYSTEMTIME st = ToSystemTime(t);
    char buffer[128] = {};
    return GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, nullptr, buffer, sizeof buffer) > 0 ? buffer : "";
}

}  // namespace

LocalTime WinPlaceholderEnv::Now() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond};
}

std::string WinPlaceholderEnv::UserLoginName() { return lib::GetUserLoginName(); }

std::string WinPlaceholderEnv::MonthName(int month, bool abbreviated) {
    if (month < 1 || month > 12) return {};
    return LocaleText((abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + static_cast<LCTYPE>(month - 1));
}

std::string WinPlaceholderEnv::DayName(int dayOfWeek, bool abbreviated) {
    if (dayOfWeek < 0 || dayOfWeek > 6) return {};
    // Windows numbers its day names from Monday.
    const int index = (dayOfWeek + 6) % 7;
    return LocaleText((abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + static_cast<LCTYPE>(index));
}

std::string WinPlaceholderEnv::ShortDate(const LocalTime& t) { return DateText(DATE_SHORTDATE, t); }
std::string WinPlaceholderEnv::LongDate(const LocalTime& t) { return DateText(DATE_LONGDATE, t); }

std::string WinPlaceholderEnv::LongTime(const LocalTime& t) {
    const SYSTEMTIME st = ToSystemTime(t);
    char buffer[128] = {};
    return GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer) > 0 ? buffer : "";
}

int32_t WinPlaceholderEnv::FirstMatchSize(const std::string& mask) { return lib::FirstMatchSize(mask); }
bool WinPlaceholderEnv::FileExists(const std::string& path) { return lib::FileExists(path); }

std::vector<DirEntry> WinPlaceholderEnv::ListFolder(const std::string& folder) {
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAA data{};
    win::unique_hfind find(FindFirstFileA((folder + "*").c_str(), &data));
    if (!find) return entries;
    do {
        entries.push_back({data.cFileName, data.cAlternateFileName, static_cast<int32_t>(data.nFileSizeLow)});
    } while (FindNextFileA(find.get(), &data));
    return entries;
}

}  // namespace kivo
