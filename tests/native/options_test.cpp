// Options: the option table, the command line and the kivo:// URL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo_main.h"

namespace {

using kivo::JobRequest;

// LogLevel is process-wide; every test starts from 0 and leaves it there.
class Options : public ::testing::Test {
protected:
    void SetUp() override { LogLevel = 0; }
    void TearDown() override { LogLevel = 0; }
    JobRequest job;
};

TEST_F(Options, AliasesFillTheirFields) {
    struct Case {
        const char* name;
        std::string JobRequest::*field;
    } cases[] = {
        {"a", &JobRequest::ArchivePlace},
        {"-A", &JobRequest::ArchivePlace},
        {"--ARKIVPLATS", &JobRequest::ArchivePlace},
        {"/b", &JobRequest::DocumentName},
        {"--name", &JobRequest::DocumentName},
        {"--Ben", &JobRequest::DocumentName},
        {"u", &JobRequest::TemplateUrl},
        {"--url", &JobRequest::TemplateUrl},
        {"h", &JobRequest::DocumentPath},
        {"--document", &JobRequest::DocumentPath},
        {"--handling", &JobRequest::DocumentPath},
        {"-r", &JobRequest::RootFolder},
        {"--root", &JobRequest::RootFolder},
        {"/x", &JobRequest::ExplorerFolder},
        {"--explorer", &JobRequest::ExplorerFolder},
        {"F", &JobRequest::TemplateFile},
        {"--filnamn", &JobRequest::TemplateFile},
        {"--filename", &JobRequest::TemplateFile},
    };
    for (const Case& c : cases) {
        JobRequest fresh;
        kivo::ApplyOption(fresh, c.name, "v");
        EXPECT_EQ(fresh.*c.field, "v") << c.name;
        EXPECT_TRUE(fresh.Metadata.Empty()) << c.name;
    }
}

TEST_F(Options, FlagsAreTrueOnlyForOne) {
    struct Case {
        const char* name;
        bool JobRequest::*flag;
    } cases[] = {
        {"i", &JobRequest::Install},
        {"/install", &JobRequest::Install},
        {"bm", &JobRequest::FillBookmarks},
        {"--bookmarks", &JobRequest::FillBookmarks},
        {"wm", &JobRequest::WriteWindowsMetadata},
        {"-WM", &JobRequest::WriteWindowsMetadata},
        {"md", &JobRequest::WriteSidecar},
        {"--plexa", &JobRequest::WriteSidecar},
        {"--mdfil", &JobRequest::WriteSidecar},
        {"d", &JobRequest::ShowDialog},
        {"--dialog", &JobRequest::ShowDialog},
    };
    for (const Case& c : cases) {
        JobRequest fresh;
        kivo::ApplyOption(fresh, c.name, "1");
        EXPECT_TRUE(fresh.*c.flag) << c.name;
        for (const char* off : {"yes", "true", "01", "", "2"}) {
            kivo::ApplyOption(fresh, c.name, off);
            EXPECT_FALSE(fresh.*c.flag) << c.name << "=" << off;
        }
    }
}

TEST_F(Options, LogLevelParse) {
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"3", 3},
        {"-1", -1},
        {"+4", 4},
        {"$1F", 31},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"-$10", -16},
        {"007", 7},
        {"abc", 9},
        {"", 9},
        {"$", 9},
        {"0x", 9},
        {"1.5", 9},
        {"12a", 9},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 9},
        {"$FFFFFFFF", 9},
        {"99999999999999999999", 9},
    };
    for (const Case& c : cases) {
        LogLevel = 0;
        kivo::ApplyOption(job, "l", c.value);
        EXPECT_EQ(LogLevel, c.expected) << c.value;
    }
    kivo::ApplyOption(job, "L", "abc");
    EXPECT_EQ(LogLevel, 9);
    kivo::ApplyOption(job, "--loglevel", "2");
    EXPECT_EQ(LogLevel, 2);
}

TEST_F(Options, PathsAreNormalised) {
    struct Case {
        const char* name;
        const char* value;
        std::string JobRequest::*field;
        const char* expected;
    } cases[] = {
        {"h", "C:/Arkiv/Brev%20A.doc", &JobRequest::DocumentPath, "C:\\Arkiv\\Brev%20A.doc"},
        {"h", "\\\\server\\share\\doc.doc", &JobRequest::DocumentPath, "\\server\\share\\doc.doc"},
        {"r", "//server/share/doc.doc", &JobRequest::RootFolder, "\\\\server\\share\\doc.doc"},
        {"x", "C:\\\\\\a\\\\b/", &JobRequest::ExplorerFolder, "C:\\a\\b\\"},
        {"f", "file:///C:/Mallar/brev.dot", &JobRequest::TemplateFile, "C:\\Mallar\\brev.dot"},
        {"f", "file://server/mallar/brev.dot", &JobRequest::TemplateFile, "server\\mallar\\brev.dot"},
        {"f", "file:////server/x.dot", &JobRequest::TemplateFile, "\\server\\x.dot"},
        {"f", "FILE:///C:/x.dot", &JobRequest::TemplateFile, "FILE:\\\\\\C:\\x.dot"},
        {"u", "http://host//a/b", &JobRequest::TemplateUrl, "http://host//a/b"},  // not a path
        {"a", "Kunder/2024", &JobRequest::ArchivePlace, "Kunder/2024"},
    };
    for (const Case& c : cases) {
        JobRequest fresh;
        kivo::ApplyOption(fresh, c.name, c.value);
        EXPECT_EQ(fresh.*c.field, c.expected) << c.name << "=" << c.value;
    }
}

TEST_F(Options, OtherNamesBecomeMetadataOrAreDropped) {
    kivo::ApplyOption(job, "xy", "1");  // two characters: dropped
    kivo::ApplyOption(job, "", "1");
    kivo::ApplyOption(job, "abc", "1");
    kivo::ApplyOption(job, "Kund", "Nils+Berg%20AB");  // metadata values alone are decoded
    kivo::ApplyOption(job, "Projekt", "a%2B+b");
    kivo::ApplyOption(job, "abc", "2");  // duplicates are kept, in order
    EXPECT_EQ(job.Metadata.Items, (std::vector<std::string>{"abc=1", "Kund=Nils Berg AB", "Projekt=a%2B b", "abc=2"}));
    EXPECT_EQ(job.Metadata.Value("ABC"), "1");
    EXPECT_FALSE(job.HasTarget());
}

TEST_F(Options, LaterOptionsOverwriteEarlierOnes) {
    kivo::ApplyOption(job, "b", "Brev");
    kivo::ApplyOption(job, "--name", "Avtal");
    kivo::ApplyOption(job, "wm", "1");
    kivo::ApplyOption(job, "--windows", "0");
    EXPECT_EQ(job.DocumentName, "Avtal");
    EXPECT_FALSE(job.WriteWindowsMetadata);
}

TEST(SplitCommandLine, BlanksQuotesAndControlCharacters) {
    struct Case {
        const char* line;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"kivo.exe", {"kivo.exe"}},
        {"\"C:\\Program Files\\kivo.exe\" b=\"Brev till kund\" d",
         {"C:\\Program Files\\kivo.exe", "b=Brev till kund", "d"}},
        {"a\tb\001c\r\nd", {"a", "b", "c", "d"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"x \"\" y \"\"", {"x", "y"}},
        {"x \"open to the end", {"x", "open to the end"}},
        {"h=C:\\a\\\" b", {"h=C:\\a\\ b"}},         // a backslash escapes nothing
        {"\xE5=\xC4 \x80", {"\xE5=\xC4", "\x80"}},  // bytes above 127 are text
    };
    for (const Case& c : cases) EXPECT_EQ(kivo::SplitCommandLine(c.line), c.expected) << c.line;
}

TEST_F(Options, CommandLineArguments) {
    EXPECT_FALSE(kivo::ApplyArguments(job, {}));

    const std::string longValue(100, 'v');
    EXPECT_TRUE(kivo::ApplyArguments(
        job, kivo::SplitCommandLine("b=\"Brev till kund\" d  WM --Plexa unknown \" h = C:/a.doc \" Kund=" + longValue +
                                    " =x Projekt==12")));
    EXPECT_EQ(job.DocumentName, "Brev till kund");
    EXPECT_TRUE(job.ShowDialog);
    EXPECT_TRUE(job.WriteWindowsMetadata);
    EXPECT_TRUE(job.WriteSidecar);
    EXPECT_FALSE(job.Install);
    EXPECT_EQ(job.DocumentPath, "C:\\a.doc");
    EXPECT_EQ(job.Metadata.Items, (std::vector<std::string>{"Kund=" + std::string(80, 'v'), "Projekt==12"}));
    EXPECT_EQ(LogLevel, 0);
}

TEST_F(Options, BareSwitches) {
    for (const char* help : {"?", "/?", "-?", "--HELP", "--debug"}) {
        LogLevel = 0;
        kivo::ApplyArguments(job, {help});
        EXPECT_EQ(LogLevel, 9) << help;
    }
    LogLevel = 0;
    kivo::ApplyArguments(job, {"/INSTALL", "-bm", "l", "h", "debug"});  // l and h need a value
    EXPECT_TRUE(job.Install);
    EXPECT_TRUE(job.FillBookmarks);
    EXPECT_EQ(LogLevel, 0);
    EXPECT_FALSE(job.HasTarget());
}

TEST_F(Options, ValueIsCutToEightyCharactersThenTrimmed) {
    // 79 characters, then blanks that the cut keeps and the trim removes.
    const std::string value = std::string(79, 'x') + "     tail";
    kivo::ApplyArguments(job, {"b=" + value});
    EXPECT_EQ(job.DocumentName, std::string(79, 'x'));
    kivo::ApplyArguments(job, {"b=   " + std::string(90, 'y')});
    EXPECT_EQ(job.DocumentName, std::string(77, 'y'));
}

TEST_F(Options, UrlGivenOnTheCommandLineIsMetadata) {
    kivo::ApplyArguments(job, kivo::SplitCommandLine("\"kivo://?h=x.doc&b=Brev\""));
    EXPECT_EQ(job.Metadata.Items, (std::vector<std::string>{"kivo://?h=x.doc&b=Brev"}));
    EXPECT_FALSE(job.HasTarget());
}

TEST_F(Options, Url) {
    kivo::ParseUrl(job, "kivo://?h=C:/Arkiv/Brev%20A.doc&b=Brev&wm=1/");
    EXPECT_EQ(job.DocumentPath, "C:\\Arkiv\\Brev%20A.doc");
    EXPECT_EQ(job.DocumentName, "Brev");
    EXPECT_TRUE(job.WriteWindowsMetadata);
    EXPECT_TRUE(job.HasTarget());
}

TEST_F(Options, UrlForms) {
    struct Case {
        const char* url;
        const char* documentPath;
        std::vector<std::string> metadata;
    } cases[] = {
        {"kivo://?h=x.doc&metadata=Projekt=12&metadata=Kund=Nils+Berg", "x.doc", {"Projekt=12", "Kund=Nils Berg"}},
        {"kivo://?metadata=Projekt=12", "", {"metadata=Projekt=12"}},
        {"kivo://?h=x.doc&metadata=metadata=Projekt=1", "x.doc", {"Projekt=1"}},  // replaced until none is left
        {"kivo://?h=x.doc&METADATA=Kund=1", "x.doc", {"METADATA=Kund=1"}},        // compared with case
        {"kivo://h=a.doc&Kund=1", "a.doc", {"Kund=1"}},                           // no "?": all after the scheme
        {"KIVO:h=a.doc&Kund=1", "", {"Kund=1"}},                                  // 7 characters, whatever they are
        {"kivo://x?y?h=a.doc", "", {"y?h=a.doc"}},                                // up to the first "?" only
        {"kivo://?h=a.doc\r\n", "a.doc", {}},
        {"kivo://?h=a.doc\r\nKund=Nils\nProjekt=1\r\n", "a.doc", {"Kund=Nils", "Projekt=1"}},
        {"kivo://?&&h=a.doc&&=x&Kund&Kund=/", "a.doc", {"Kund="}},
        {"kivo://?Kund=Nils//", "", {"Kund=Nils/"}},  // one "/" only
        {"kivo://?Kund=+%20+", "", {"Kund=   "}},     // decoded after the trim
        {"kivo://", "", {}},
        {"kiv", "", {}},
    };
    for (const Case& c : cases) {
        JobRequest fresh;
        kivo::ParseUrl(fresh, c.url);
        EXPECT_EQ(fresh.DocumentPath, c.documentPath) << c.url;
        EXPECT_EQ(fresh.Metadata.Items, c.metadata) << c.url;
    }
}

TEST_F(Options, UrlValueIsCutToEightyCharacters) {
    kivo::ParseUrl(job, "kivo://?Kund=" + std::string(85, 'k') + "&b= Brev ");
    EXPECT_EQ(job.Metadata.Items, (std::vector<std::string>{"Kund=" + std::string(80, 'k')}));
    EXPECT_EQ(job.DocumentName, "Brev");
}

TEST_F(Options, UrlLogLevel) {
    kivo::ParseUrl(job, "kivo://?l=-1");
    EXPECT_EQ(LogLevel, -1);
    kivo::ParseUrl(job, "kivo://?L=abc");
    EXPECT_EQ(LogLevel, 9);
}

}  // namespace
