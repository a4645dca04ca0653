// Placeholders: date formats, finding and evaluating one placeholder, and
// sequence numbers from a folder listing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fake_env.h"
#include "uKivo.h"

namespace {

using testing_support::FakeEnv;

// The cases fix which texts count as date formats. A leading marker character is optional. Letter
// runs must be lower case, and their length matters: for y, runs of one, three and five are
// refused while two, four and six pass. Single separators may join runs, but a lone marker, a
// trailing or doubled separator, a space, or a word outside the date letters is refused.
TEST(IsDateFormat, GroupsAndSeparators) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"%yymmdd", true},   {"yyyy-mm-dd", true}, {"-hhnn", true}, {"%c", true},      {"$yy", true},
        {"\xA4yy", true},    {"%hh:nn:ss", true},  {"/d", true},    {"\\dd.mm", true}, {"%dddddd", true},
        {"%ddddddd", true},  {"%yyyyyy", true},    {"", false},     {"%", false},      {"yyyy-", false},
        {"yyyy--mm", false}, {"%y", false},        {"%yyy", false}, {"%yyyyy", false}, {"%YY", false},
        {"%Mm", false},      {"%mall", false},     {"%usr", false}, {"%i3", false},    {"--yy", false},
        {"%yy mm", false},   {"%t", false},
    };
    // Each mismatch is reported with its input text, so the failing row can be found without
    // counting.
    for (const Case& c : cases) EXPECT_EQ(kivo::IsDateFormat(c.text), c.expected) << c.text;
}

// The n-th '%' starts the result, and the result runs until a character that cannot continue a
// placeholder. A second '%', '_', '\\' and '.' all end the run, which is why "%%a" gives "%" for
// n=1 and "%a" for n=2. An n below 1, or past the last '%', gives an empty string.
TEST(GetPlaceholder, NthPercentAndItsRun) {
    struct Case {
        int n;
        const char* text;
        const char* expected;
    } cases[] = {
        {1, "", ""},
        {0, "%a", ""},
        {-1, "%a", ""},
        {1, "abc", ""},
        {1, "abc%", "%"},
        {2, "%yy-%mm", "%mm"},
        {3, "%yy-%mm", ""},
        {1, "x%\xE5r y", "%\xE5r"},  // å continues a placeholder
        {1, "%Kund\xC0\xFFx.doc", "%Kund\xC0\xFFx"},
        {1, "%a\277b", "%a"},  // 191 does not
        {1, "%ab_c", "%ab"},
        {1, "%%a", "%"},
        {2, "%%a", "%a"},
        {1, "%usr\\", "%usr"},
    };
    for (const Case& c : cases) EXPECT_EQ(kivo::GetPlaceholder(c.n, c.text), c.expected) << c.n << " " << c.text;
}

// Run length picks the form, and runs longer than the longest form fall back to it: mmmmmm acts as
// mmmm, ddddddddd as dddddd, and nnn as nn. An m run right after an h run reads as minutes, and
// separators in between keep that rule. Another letter in between ends it, so in hhdmm the mm is
// the month again.
TEST(FormatDateTime, Runs) {
    FakeEnv env;  // Thursday 7 March 2024, 14:05:09
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yymmdd", "240307"},
        {"yyyymmdd", "20240307"},
        {"hhmm", "1405"},  // m after h is the minute
        {"dd", "07"},
        {"m", "3"},
        {"y", "24"},
        {"yyy", "2024"},
        {"mmm", "mar"},
        {"mmmm", "mars"},
        {"mmmmmm", "mars"},
        {"d", "7"},
        {"ddd", "tor"},
        {"dddd", "torsdag"},
        {"ddddd", "2024-03-07"},
        {"dddddd", "den 7 mars 2024"},
        {"ddddddddd", "den 7 mars 2024"},
        {"c", "2024-03-07 14:05:09"},
        {"ccc", "2024-03-07 14:05:09"},
        {"h", "14"},
        {"hm", "145"},
        {"hh:mm", "14:05"},  // separators do not break the rule
        {"hhdmm", "14703"},  // another letter does
        {"hmmss", "140509"},
        {"n", "5"},
        {"nn", "05"},
        {"nnn", "05"},
        {"s", "9"},
        {"sss", "09"},
        {"yyyy-mm-dd", "2024-03-07"},
        {"xyz", "x24z"},  // letters outside the table stay
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(kivo::FormatDateTime(c.format, env.time, env), c.expected) << c.format;

    // Against the output, the field after the day holds the weekday counted from Sunday as 0.
    // 2031-12-24 is a Wednesday, which gives 3, and the next three fields give hour 9, minute 5
    // and second 3.
    const kivo::LocalTime midnight{2024, 1, 7, 0, 0, 0, 0};
    // At exactly midnight the c form drops the time and gives the date alone, unlike the full
    // stamp at 14:05:09 above.
    EXPECT_EQ(kivo::FormatDateTime("c", midnight, env), "2024-01-07");
    EXPECT_EQ(kivo::FormatDateTime("mmmm dddd", midnight, env), "januari s\xF6ndag");
    const kivo::LocalTime morning{2031, 12, 24, 3, 9, 5, 3};
    // Single letters drop the leading zero (9:5:3), while doubled ones pad to two digits
    // (09:05:03).
    EXPECT_EQ(kivo::FormatDateTime("h:n:s hh:nn:ss mmm ddd", morning, env), "9:5:3 09:05:03 dec ons");
}

// Placeholder names are case-sensitive: only the lower-case user name and lower-case date formats
// expand. The marker is stripped before the format is applied. A sequence placeholder gives
// nothing without a context path, with an upper-case I, or with a width of 0 or 12.
TEST(EvaluatePlaceholder, UserAndDates) {
    FakeEnv env;
    struct Case {
        const char* placeholder;
        const char* context;
        const char* expected;
    } cases[] = {
        {"", "", ""},
        {"%usr", "", "nils"},
        {"%USR", "", ""},
        {"%Usr", "", ""},
        {"%yymmdd", "", "240307"},
        {"$yy", "", "24"},
        {"\xA4yy", "", "24"},
        {"%hhnn", "", "1405"},
        {"%YYMMDD", "", ""},
        {"%mall", "", ""},
        {"%", "", ""},
        {"%i3", "", ""},  // a sequence number needs a path
        {"%I3", "C:\\A\\x%I3.doc", ""},
        {"%i0", "C:\\A\\x%i0.doc", ""},
        {"%i12", "C:\\A\\x%i12.doc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kivo::EvaluatePlaceholder(c.placeholder, c.context, env), c.expected) << c.placeholder;
    // With an empty user name, the user placeholder expands to an empty text.
    env.user.clear();
    EXPECT_EQ(kivo::EvaluatePlaceholder("%usr", "", env), "");
}

struct SequenceCase {
    const char* name;
    std::vector<FakeEnv::Entry> entries;
    const char* context;
    const char* expected;
};

// The default size of 10 makes the file non-empty, and therefore able to take a number. An empty
// short name means the file has no alias. The false marks the entry as a file.
FakeEnv::Entry File(const char* name, int32_t size = 10, const char* shortName = "") {
    return {{name, shortName, size}, false};
}
FakeEnv::Entry Dir(const char* name) { return {{name, "", 0}, true}; }

// Across the cases, the result is the lowest free number at the placeholder's width. A number is
// taken when a long or short name starts with the prefix (case ignored), and the width's digits
// that follow read as that number, on a non-empty file. Among entries reading the same number, the
// first listed decides. For example, P-0010 at width 3 reads 001, giving 002.
TEST(SequenceNumber, FromTheFolderListing) {
    const SequenceCase cases[] = {
        {"next after two", {File("P-001.doc"), File("P-002.doc")}, "C:\\Arkiv\\P-%i3.doc", "003"},
        {"empty file is free",
         {File("P-001.doc"), File("P-002.doc"), File("P-003.txt", 0)},
         "C:\\Arkiv\\P-%i3.doc",
         "003"},
        {"gap", {File("P-001.doc"), File("P-003.doc")}, "C:\\Arkiv\\P-%i3.doc", "002"},
        {"empty folder", {}, "C:\\Arkiv\\P-%i3.doc", "001"},
        {"case ignored", {File("p-\305001.DOC")}, "C:\\Arkiv\\P-\xE5%i3.doc", "002"},
        {"first match decides: empty first", {File("P-001.txt", 0), File("P-001.doc")}, "C:\\Arkiv\\P-%i3.doc", "001"},
        {"first match decides: full first", {File("P-001.doc"), File("P-001.txt", 0)}, "C:\\Arkiv\\P-%i3.doc", "002"},
        {"folder is free", {Dir("P-001")}, "C:\\Arkiv\\P-%i3.doc", "001"},
        {"short name matches", {File("Protokoll 001 stort.doc", 10, "P-001~1.DOC")}, "C:\\Arkiv\\P-%i3.doc", "002"},
        {"width 1 sees 10 as 1", {File("P-10.doc")}, "C:\\Arkiv\\P-%i1.doc", "2"},
        {"width 1 grows past 9",
         {File("P-1"), File("P-2"), File("P-3"), File("P-4"), File("P-5"), File("P-6"), File("P-7"), File("P-8"),
          File("P-9")},
         "C:\\Arkiv\\P-%i1.doc",
         "10"},
        {"longer number counts for its prefix",
         {File("P-01"), File("P-02"), File("P-03"), File("P-04"), File("P-05"), File("P-06"), File("P-07"),
          File("P-08"), File("P-09"), File("P-100.doc")},
         "C:\\Arkiv\\P-%i2.doc",
         "11"},
        {"padded run", {File("P-0010.doc")}, "C:\\Arkiv\\P-%i3.doc", "002"},
        {"zero is no number", {File("P-000.doc")}, "C:\\Arkiv\\P-%i3.doc", "001"},
        {"prefix from the already expanded name",
         {File("24-001.doc"), File("P-001.doc")},
         "C:\\Arkiv\\24-%i3.doc",
         "002"},
        {"placeholder outside the name: no prefix", {File("001.doc"), File("002.doc")}, "C:\\Arkiv\\%i3.doc", "003"},
        {"other prefix", {File("Q-001.doc")}, "C:\\Arkiv\\P-%i3.doc", "001"},
    };
    for (const SequenceCase& c : cases) {
        FakeEnv env;
        env.FolderOf("C:\\Arkiv\\").entries = c.entries;
        // The placeholder is cut from the context itself, so each case passes the same pair a
        // caller would.
        EXPECT_EQ(kivo::EvaluatePlaceholder(kivo::GetPlaceholder(1, c.context), c.context, env), c.expected) << c.name;
        // With a plain prefix, one listing answers every candidate, and no per-candidate search is
        // made.
        EXPECT_EQ(env.listings, 1) << c.name;
        EXPECT_EQ(env.probes, 0) << c.name;
    }
}

// The listing must give what one wildcard search per candidate gives, on
// folders with prefixes that differ in case, 8.3 aliases, empty files and
// folders, and numbers of every length.
TEST(SequenceNumber, SameAsOneSearchPerCandidate) {
    // The fixed seed repeats the same 400 folders on every run, and a failure names its round.
    std::mt19937 random(20240307);
    // "0" appears twice, so it is drawn twice as often as the other pieces.
    const char* const pieces[] = {"P-", "p-", "0", "0", "1", "2", "3", "9", "x", ".doc", "~1"};
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 400; ++round) {
        FakeEnv env;
        FakeEnv::Folder& folder = env.FolderOf("C:\\A\\");
        const size_t count = pick(40);
        for (size_t i = 0; i < count; ++i) {
            std::string name = pick(4) ? "P-" : "";
            for (size_t k = pick(6); k > 0; --k) name += pieces[pick(std::size(pieces))];
            // Empty names are skipped, so a folder may hold fewer entries than count.
            if (name.empty()) continue;
            std::string shortName;
            // One entry in five gets an upper-case alias made from its first six characters plus
            // "~1".
            if (pick(5) == 0) shortName = lib::UpperCase(name.substr(0, 6)) + "~1";
            // Sizes 0 to 2 make about a third of the files empty, and one entry in eight is a
            // folder.
            folder.entries.push_back({{name, shortName, static_cast<int32_t>(pick(3))}, pick(8) == 0});
        }
        const int width = 1 + static_cast<int>(pick(3));
        const std::string placeholder = "%i" + std::to_string(width);
        const std::string context = "C:\\A\\P-" + placeholder + ".doc";
        // The expected number comes from ProbeSequence over the same folder, prefix and width,
        // with 100000 as its last argument.
        const std::string expected = testing_support::ProbeSequence(env, "C:\\A\\", "P-", width, 100000);
        ASSERT_EQ(kivo::EvaluatePlaceholder(placeholder, context, env), expected) << "round " << round;
    }
}

// A '?' in the prefix sends each candidate to the system as a search, with no listing. P?-001 and
// P?-002 match the two files and P?-003 matches none, so three probes give 003.
TEST(SequenceNumber, WildcardPrefixAsksTheSystem) {
    FakeEnv env;
    env.AddFile("C:\\A\\Pa-001.doc");
    env.AddFile("C:\\A\\Pb-002.doc");
    EXPECT_EQ(kivo::EvaluatePlaceholder("%i3", "C:\\A\\P?-%i3.doc", env), "003");
    EXPECT_EQ(env.listings, 0);
    EXPECT_EQ(env.probes, 3);

    // Every number taken: the search gives up after a bounded number of tries.
    struct EveryNumberTaken : FakeEnv {
        // Every search reports size 1, so every candidate looks taken. The comma counts the probe
        // before returning.
        int32_t FirstMatchSize(const std::string&) override { return ++probes, 1; }
    } full;
    EXPECT_EQ(kivo::EvaluatePlaceholder("%i3", "C:\\A\\*%i3.doc", full), "");
    // At width 3 the search stops after 1000 probes and gives an empty text.
    EXPECT_EQ(full.probes, 1000);
}

}  // namespace
