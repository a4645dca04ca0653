// Placeholders (dates, user, sequence numbers) and the process-wide log level.
// Platform-free: everything the placeholders need from the system comes in
// through PlaceholderEnv, so the logic is tested and fuzzed natively. The
// launching helpers that talk to Win32 are in uKivo_win.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Process-wide verbosity: 0 at start, set only by the options, never reset.
extern int32_t LogLevel;

namespace kivo {

struct LocalTime {
    int year = 2000, month = 1, day = 1;  // month 1..12
    int dayOfWeek = 6;                    // 0 = Sunday
    int hour = 0, minute = 0, second = 0;
};

struct DirEntry {
    std::string name;
    std::string shortName;  // 8.3 alias, "" when the system keeps none
    int32_t size = 0;       // low 32 bits; 0 for a folder
};

// What the placeholders read from the system: the clock, the user's regional
// names and formats, the user name and the target folder. Windows supplies
// them in uKivo_win.cpp; tests supply fixed values and a fake folder.
class PlaceholderEnv {
public:
    virtual ~PlaceholderEnv() = default;
    virtual LocalTime Now() = 0;
    virtual std::string UserLoginName() = 0;
    virtual std::string MonthName(int month, bool abbreviated) = 0;    // 1..12
    virtual std::string DayName(int dayOfWeek, bool abbreviated) = 0;  // 0 = Sunday
    virtual std::string ShortDate(const LocalTime& t) = 0;
    virtual std::string LongDate(const LocalTime& t) = 0;
    virtual std::string LongTime(const LocalTime& t) = 0;
    // Size of the first entry matching a wildcard mask in its folder, -1 if none.
    virtual int32_t FirstMatchSize(const std::string& mask) = 0;
    virtual bool FileExists(const std::string& path) = 0;  // a file, not a folder
    // Every entry of a folder (path ends in a backslash), in the order the
    // system reports them; empty when the folder cannot be read.
    virtual std::vector<DirEntry> ListFolder(const std::string& folder) = 0;
};

inline constexpr std::array<std::string_view, 19> DateFormatTokens = {
    "yyyy", "yy", "mmmm", "mmm", "mm", "m",  "dddddd", "ddddd", "dddd", "ddd",
    "dd",   "d",  "c",    "hh",  "h",  "nn", "n",      "ss",    "s"};

// Letters, digits and the bytes 192..255 continue a placeholder after its "%".
bool IsPlaceholderChar(char c);
// "%i" and a width digit 1..9 (case-sensitive).
bool IsSequencePlaceholder(std::string_view placeholder);

bool IsDateFormat(std::string_view text);
std::string GetPlaceholder(int n, std::string_view text);
// The value of one placeholder; "" when it is not recognised. A sequence
// placeholder needs the path it stands in as context; its number comes from
// one listing of the context's folder.
std::string EvaluatePlaceholder(std::string_view placeholder, std::string_view context, PlaceholderEnv& env);
// Renders a date/time format (without its leading marker) at the given time.
std::string FormatDateTime(std::string_view format, const LocalTime& t, PlaceholderEnv& env);

}  // namespace kivo
