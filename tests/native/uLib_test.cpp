// The text, number and file-name helpers of the support library.
#include "uLib.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

TEST(GetToken, FieldsFromEitherEnd) {
    struct Case {
        const char* text;
        int n;
        char sep;
        const char* expected;
    } cases[] = {
        {"a;b;c", 1, ';', "a"},
        {"a;b;c", 3, ';', "c"},
        {"a;b;c", 4, ';', ""},
        {"a;b;c", -1, ';', "c"},
        {"a;b;c", -3, ';', "a"},
        {"a;b;c", -4, ';', ""},
        {"a;;b", 2, ';', ""},
        {"a;;b", 3, ';', "b"},
        {"abc", 1, ';', "abc"},
        {"ab;", 1, ';', "ab"},
        {"ab;", 2, ';', ""},
        {"ab;", -1, ';', ""},
        {"ab;", -2, ';', "ab"},
        {"", 1, ';', ""},
        {"a;b", 0, ';', ""},
        {"C:\\", -2, '\\', "C:"},
        {"C:\\Program\\kivo\\", -2, '\\', "kivo"},
        {"a;b", INT_MAX, ';', ""},
        {"a;b", INT_MIN, ';', ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lib::GetToken(c.text, c.n, c.sep), c.expected) << c.text << " n=" << c.n;
}

// "Replace the leftmost occurrence, then search again from the start", run
// literally; nullopt when it has not settled within the steps.
std::optional<std::string> PlainReplaceAll(const std::string& search, const std::string& replacement, std::string text,
                                           int maxSteps) {
    for (int step = 0; step < maxSteps; ++step) {
        const size_t hit = text.find(search);
        if (hit == std::string::npos) return text;
        text.replace(hit, search.size(), replacement);
    }
    return std::nullopt;
}

TEST(ReplaceAll, Results) {
    struct Case {
        const char* search;
        const char* replacement;
        const char* text;
        const char* expected;
    } cases[] = {
        {"%20", " ", "a%20b%20c", "a b c"},
        {"%20", " ", "abc", "abc"},
        {"x", "x", "axb", ""},     // equal pair: refused
        {"a", "ab", "xyz", ""},    // replacement holds the search text: refused
        {"", "x", "abc", "abc"},   // an empty search text occurs nowhere
        {"", "", "abc", ""},       // ...but an empty pair counts as equal
        {"ab", "", "aabb", ""},    // the removal joins a new occurrence
        {"aa", "b", "aaa", "ba"},  // overlapping occurrences: leftmost first
        {"ab", "ba", "aabb", "bbaa"},
        {"ab", "bba", "aab", "bbbbaa"},
        {"&metadata=", "&", "&metadata=metadata=x", "&x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lib::ReplaceAll(c.search, c.replacement, c.text), c.expected)
            << c.search << " -> " << c.replacement << " in " << c.text;
}

// Every pair and text of up to 8 characters over {a, b} settles under the
// plain rule; the fast paths must give exactly its result.
TEST(ReplaceAll, SameAsPlainRuleOnEverySmallInput) {
    auto words = [](size_t length) {
        std::vector<std::string> out;
        for (unsigned bits = 0; bits < (1u << length); ++bits) {
            std::string w;
            for (size_t i = 0; i < length; ++i) w += (bits >> i & 1u) ? 'b' : 'a';
            out.push_back(w);
        }
        return out;
    };
    int checked = 0;
    for (size_t total = 1; total <= 8; ++total)
        for (size_t ls = 1; ls <= total; ++ls)
            for (size_t lr = 0; ls + lr <= total; ++lr)
                for (const std::string& s : words(ls))
                    for (const std::string& r : words(lr)) {
                        if (s == r || r.find(s) != std::string::npos) continue;
                        for (const std::string& t : words(total - ls - lr)) {
                            const std::optional<std::string> plain = PlainReplaceAll(s, r, t, 100000);
                            ASSERT_TRUE(plain) << s << " -> " << r << " in " << t;
                            ASSERT_EQ(lib::ReplaceAll(s, r, t), *plain) << s << " -> " << r << " in " << t;
                            ++checked;
                        }
                    }
    EXPECT_GT(checked, 10000);
}

// The smallest input on which the plain rule never settles (found by trying
// every search text, replacement and text over up to four letters in order of
// their total length: none of 8 characters or fewer fails to settle):
// "ab" -> "bbaa" in "abb" turns b^2k abb a^2k into b^2k+2 abb a^2k+2 every two
// steps, forever.
TEST(ReplaceAll, SmallestNonSettlingInputIsRefused) {
    std::string text = "abb";
    for (int k = 1; k <= 200; ++k) {
        const std::optional<std::string> next = PlainReplaceAll("ab", "bbaa", text, 2);
        ASSERT_FALSE(next);  // still not settled
        text.replace(text.find("ab"), 2, "bbaa");
        text.replace(text.find("ab"), 2, "bbaa");
        ASSERT_EQ(text, std::string(2 * k, 'b') + "abb" + std::string(2 * k, 'a'));
    }
    EXPECT_EQ(lib::ReplaceAll("ab", "bbaa", "abb"), "");
    EXPECT_EQ(lib::ReplaceAll("ab", "bbaa", "aab"), "");
}

TEST(ReplaceAll, HostileInputsEndWithinLimits) {
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "abb";
    EXPECT_EQ(lib::ReplaceAll("ab", "bbaa", many), "");
    // Settles, but only after 2^40 b's.
    EXPECT_EQ(lib::ReplaceAll("ab", "bba", std::string(40, 'a') + "b"), "");
    // Equal lengths never grow; this one settles only after about n^2/4 steps.
    EXPECT_EQ(lib::ReplaceAll("ab", "ba", std::string(20000, 'a') + std::string(20000, 'b')), "");
}

TEST(ReplaceAll, LongTextsThatSettleKeepTheirResult) {
    // Shrinking pairs always settle, however long the text and however many
    // replacements cascade.
    std::string spaces;
    for (int i = 0; i < 100000; ++i) spaces += "a%20";
    std::string expected;
    for (int i = 0; i < 100000; ++i) expected += "a ";
    EXPECT_EQ(lib::ReplaceAll("%20", " ", spaces), expected);

    std::string cascade = "&";
    for (int i = 0; i < 30000; ++i) cascade += "metadata=";
    EXPECT_EQ(lib::ReplaceAll("&metadata=", "&", cascade + "x"), "&x");

    // A growing pair that cannot form new occurrences is exact too.
    EXPECT_EQ(lib::ReplaceAll("+", "%2B", std::string(100000, '+')).size(), 300000u);
}

TEST(ReplaceChar, EqualPairIsRefused) {
    EXPECT_EQ(lib::ReplaceChar('a', 'b', "aXa"), "bXb");
    EXPECT_EQ(lib::ReplaceChar('a', 'a', "aXa"), "");
    EXPECT_EQ(lib::ReplaceChar('\x1E', '%', "a\x1E"), "a%");
}

TEST(EscapeControlChars, RoundTripTurnsLoneLineFeedsIntoCrLf) {
    const std::string raw = "a\r\nb\nc\r\t";
    const std::string escaped = lib::EscapeControlChars(raw);
    EXPECT_EQ(escaped, "a\\nb\\nc\\r\\t");
    EXPECT_EQ(lib::UnescapeControlChars(escaped), "a\r\nb\r\nc\r\t");
    EXPECT_EQ(lib::EscapeControlChars("C:\\new"), "C:\\new");  // backslashes are not doubled
}

TEST(TitleCase, WordStarts) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ANNA-LENA SVENSSON", "Anna-Lena Svensson"},
        {"anna a. berg", "Anna a. Berg"},
        {"per a.", "Per A."},
        {"per a. x", "Per a. X"},
        {"\xE5SA \xF6STLUND", "\xC5sa \xD6stlund"},  // åsa östlund
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lib::TitleCase(c.text), c.expected) << c.text;
}

TEST(SafeNamePart, KeepsLengthAndMapsEveryByte) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\xD6stra V\xE4gen 12", "ostra_vagen_12"},
        {"A/B C", "a_b_c"},
        {"Kund:\xD6", "kund-o"},
        {"x!_-9", "x!_-9"},
        {"\xC9\xCD\xDC\xF7", "eiuo"},
        {"\xE7\xF0\xF1\xFD\xFF\xDF.%", "________"},
    };
    for (const Case& c : cases) EXPECT_EQ(lib::SafeNamePart(c.text), c.expected) << c.text;
}

TEST(Numbers, DigitRunsAndPadding) {
    EXPECT_EQ(lib::NthNumberText("abc", 1), "");
    EXPECT_EQ(lib::NthNumberText("x12y345", 2), "345");
    EXPECT_EQ(lib::NthNumberText("x12y345", 3), "");
    EXPECT_EQ(lib::NthNumberText("-12,5", 1), "12");
    EXPECT_EQ(lib::NthNumberText("-12,5", 2), "5");
    EXPECT_EQ(lib::NthNumberText("12", 0), "");
    EXPECT_EQ(lib::FirstNumber("abc"), -1);
    EXPECT_EQ(lib::FirstNumber("nr 0012"), 12);
    EXPECT_EQ(lib::FirstNumber("2147483647"), INT32_MAX);
    EXPECT_EQ(lib::FirstNumber("2147483648"), -1);
    EXPECT_EQ(lib::ZeroPad(7, 3), "007");
    EXPECT_EQ(lib::ZeroPad(1234, 3), "1234");
    EXPECT_EQ(lib::ZeroPad(-5, 4), "00-5");
    EXPECT_EQ(lib::ZeroPad(5, 0), "5");
}

TEST(FileNames, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
        const char* ext;
    } cases[] = {
        {"C:\\a\\report.tar.gz", "C:\\a\\", "report.tar", ".gz"},
        {"C:\\a.b\\name", "C:\\a.b\\", "name", ""},
        {"C:\\a\\.profile", "C:\\a\\", "", ".profile"},
        {"C:name.doc", "C:", "name", ".doc"},
        {"name", "", "name", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib::ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(lib::FileNameWithoutExt(c.path), c.base) << c.path;
        EXPECT_EQ(lib::ExtractFileExt(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(lib::IncludeTrailingBackslash("C:\\a"), "C:\\a\\");
    EXPECT_EQ(lib::IncludeTrailingBackslash("C:\\a\\"), "C:\\a\\");
}

TEST(CaseMapping, Windows1252Pairs) {
    EXPECT_EQ(lib::UpperCase("abc\xE5\xE4\xF6\xFF\x9A"), "ABC\xC5\xC4\xD6\x9F\x8A");
    EXPECT_EQ(lib::LowerCase("ABC\xC5\xC4\xD6\x9F\x8A"), "abc\xE5\xE4\xF6\xFF\x9A");
    EXPECT_EQ(lib::UpperCase("\xDF\xF7"), "\xDF\xF7");  // no upper-case form
    EXPECT_EQ(lib::LowerCase("\xD7"), "\xD7");
    EXPECT_EQ(lib::LowerAscii("\xC5Z"), "\xC5z");
    EXPECT_TRUE(lib::EqualsNoCase("P-\xC5R", "p-\xE5r"));
    EXPECT_EQ(lib::FindNoCase("abc\xC5X", "\xE5x"), 3u);
    EXPECT_EQ(lib::Trim(" \t a b \r\n"), "a b");
}

TEST(StartupValues, FolderAndName) {
    EXPECT_EQ(lib::ModuleFolderOf("\\\\?\\C:\\kivo\\kivo.exe"), "C:\\kivo\\");
    EXPECT_EQ(lib::AppNameOf("C:\\kivo\\kivo.exe"), "kivo");
    EXPECT_EQ(lib::AppNameOf("C:\\kivo\\my.tool.exe"), "my");
    EXPECT_EQ(lib::AppNameOf("C:\\kivo\\kivo"), "kivo");
}

}  // namespace
