// A PlaceholderEnv with a fixed clock, Swedish regional names and an
// in-memory file system, shared by the tests, the fuzz targets and the
// benchmark.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "uKivo.h"
#include "uLib.h"

namespace testing_support {

// Windows-style wildcard match: "*" any run, "?" one character, letters
// compared without case.
inline bool WildcardMatch(std::string_view mask, std::string_view name) {
    size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == '?' || lib::LowerChar(mask[m]) == lib::LowerChar(name[n]))) {
            ++m;
            ++n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

class FakeEnv : public kivo::PlaceholderEnv {
public:
    struct Entry {
        kivo::DirEntry dir;
        bool folder = false;
    };
    struct Folder {
        std::string path;  // ends in a backslash
        std::vector<Entry> entries;
    };

    // Thursday 7 March 2024, 14:05:09.
    kivo::LocalTime time{2024, 3, 7, 4, 14, 5, 9};
    std::string user = "nils";
    std::vector<Folder> folders;
    // Every folder path names the first folder (for the fuzz targets, whose
    // paths come from the input).
    bool oneFolder = false;
    int listings = 0;
    int probes = 0;

    kivo::LocalTime Now() override { return time; }
    std::string UserLoginName() override { return user; }

    std::string MonthName(int month, bool abbreviated) override {
        static const char* const full[] = {"januari", "februari", "mars",      "april",   "maj",      "juni",
                                           "juli",    "augusti",  "september", "oktober", "november", "december"};
        static const char* const abbr[] = {"jan", "feb", "mar", "apr", "maj", "jun",
                                           "jul", "aug", "sep", "okt", "nov", "dec"};
        if (month < 1 || month > 12) return {};
        return abbreviated ? abbr[month - 1] : full[month - 1];
    }

    std::string DayName(int dayOfWeek, bool abbreviated) override {
        static const char* const full[] = {"s\xF6ndag", "m\xE5ndag", "tisdag",   "onsdag",
                                           "torsdag",   "fredag",    "l\xF6rdag"};
        static const char* const abbr[] = {"s\xF6n", "m\xE5n", "tis", "ons", "tor", "fre", "l\xF6r"};
        if (dayOfWeek < 0 || dayOfWeek > 6) return {};
        return abbreviated ? abbr[dayOfWeek] : full[dayOfWeek];
    }

    std::string ShortDate(const kivo::LocalTime& t) override {
        return lib::ZeroPad(t.year, 4) + "-" + lib::ZeroPad(t.month, 2) + "-" + lib::ZeroPad(t.day, 2);
    }
    std::string LongDate(const kivo::LocalTime& t) override {
        return "den " + std::to_string(t.day) + " " + MonthName(t.month, false) + " " + std::to_string(t.year);
    }
    std::string LongTime(const kivo::LocalTime& t) override {
        return lib::ZeroPad(t.hour, 2) + ":" + lib::ZeroPad(t.minute, 2) + ":" + lib::ZeroPad(t.second, 2);
    }

    int32_t FirstMatchSize(const std::string& mask) override {
        ++probes;
        const Folder* folder = Find(lib::ExtractFilePath(mask));
        if (!folder) return -1;
        const std::string pattern = lib::ExtractFileName(mask);
        for (const Entry& e : folder->entries)
            if (WildcardMatch(pattern, e.dir.name) ||
                (!e.dir.shortName.empty() && WildcardMatch(pattern, e.dir.shortName)))
                return e.dir.size;
        return -1;
    }

    bool FileExists(const std::string& path) override {
        const Folder* folder = Find(lib::ExtractFilePath(path));
        if (!folder) return false;
        const std::string name = lib::ExtractFileName(path);
        if (name.empty()) return false;
        for (const Entry& e : folder->entries)
            if (!e.folder && (lib::EqualsNoCase(e.dir.name, name) || lib::EqualsNoCase(e.dir.shortName, name)))
                return true;
        return false;
    }

    std::vector<kivo::DirEntry> ListFolder(const std::string& path) override {
        ++listings;
        std::vector<kivo::DirEntry> out;
        if (const Folder* folder = Find(path))
            for (const Entry& e : folder->entries) out.push_back(e.dir);
        return out;
    }

    // Adds a file (or a folder) to the folder of path, creating that folder.
    void AddFile(const std::string& path, int32_t size = 1, const std::string& shortName = "") {
        FolderOf(lib::ExtractFilePath(path)).entries.push_back({{lib::ExtractFileName(path), shortName, size}, false});
    }
    void AddFolder(const std::string& path) {
        FolderOf(lib::ExtractFilePath(path)).entries.push_back({{lib::ExtractFileName(path), "", 0}, true});
    }
    Folder& FolderOf(const std::string& path) {
        for (Folder& f : folders)
            if (lib::EqualsNoCase(f.path, path)) return f;
        folders.push_back({path, {}});
        return folders.back();
    }

private:
    const Folder* Find(const std::string& path) const {
        if (oneFolder) return folders.empty() ? nullptr : &folders.front();
        for (const Folder& f : folders)
            if (lib::EqualsNoCase(f.path, path)) return &f;
        return nullptr;
    }
};

// The next free sequence number as the plain algorithm finds it: one wildcard
// search per candidate, up to a limit ("" when the limit is reached).
inline std::string ProbeSequence(kivo::PlaceholderEnv& env, const std::string& folder, const std::string& prefix,
                                 int width, int limit) {
    for (int k = 1; k <= limit; ++k) {
        const std::string candidate = lib::ZeroPad(k, width);
        if (env.FirstMatchSize(folder + prefix + candidate + "*") <= 0) return candidate;
    }
    return {};
}

}  // namespace testing_support
