// Platform-free decisions of the document job.
#include <gtest/gtest.h>

#include "kivo_job.h"

using namespace kivo;

TEST(Job, TimeStampIsTwoDigitFields) {
    LocalTime t;
    t.year = 2024, t.month = 1, t.day = 31, t.hour = 15, t.minute = 45, t.second = 2;
    EXPECT_EQ(TimeStamp(t), "240131-154502");
    t.year = 2009, t.month = 12, t.day = 5, t.hour = 0, t.minute = 0, t.second = 0;
    EXPECT_EQ(TimeStamp(t), "091205-000000");
}

TEST(Job, KeywordsFromProjectNumberNamesInListOrder) {
    MetadataList m;
    for (const char* e : {"Projekt=12", "Kund=Nils", "DOKUMENTNR=7", "projekt=99", "Uppdragsnummer=", "objekt"})
        m.Add(e);
    // Each project entry contributes the value of the first entry of its name.
    EXPECT_EQ(ProjectKeywords(m), "12, 7, 12, , , ");
    MetadataList none;
    none.Add("Kund=Nils");
    EXPECT_EQ(ProjectKeywords(none), "");
}

TEST(Job, SidecarEntriesInOrder) {
    MetadataList m;
    m.Add("Projekt=12");
    m.Add("Kund=Nils Berg");
    m.Add("kund=Other");
    const std::vector<IniEntry> entries = SidecarEntries(".doc", m);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].section + entries[0].key + entries[0].value, "SettingsFormatWin");
    EXPECT_EQ(entries[1].section + entries[1].key + entries[1].value, "DocumentDocType.doc");
    EXPECT_EQ(entries[3].value, "Nils Berg");
    EXPECT_EQ(entries[4].key, "kund");
    EXPECT_EQ(entries[4].value, "Nils Berg") << "a repeated name takes the first entry's value";
}

TEST(Job, SplitOpenCommand) {
    const std::string target = "C:\\Arkiv\\Brev.txt";
    struct Case {
        const char* command;
        const char* program;
        const char* parameters;
    } cases[] = {
        {"C:\\WINDOWS\\system32\\NOTEPAD.EXE C:\\Arkiv\\Brev.txt", "C:\\WINDOWS\\system32\\NOTEPAD.EXE",
         "C:\\Arkiv\\Brev.txt"},
        // Quoted program path: the shell gets the bare path and the parameters.
        {"\"C:\\windows\\system32\\notepad.exe\" \"C:\\Arkiv\\Brev.txt\"", "C:\\windows\\system32\\notepad.exe",
         "\"C:\\Arkiv\\Brev.txt\""},
        {"\"C:\\Program Files\\Visa\\visa.exe\" /p \"C:\\Arkiv\\Brev.txt\"", "C:\\Program Files\\Visa\\visa.exe",
         "/p \"C:\\Arkiv\\Brev.txt\""},
        // No ".exe": the whole command is the program, the target its parameter.
        {"rundll32 shimgvw.dll C:\\Arkiv\\Brev.txt", "rundll32 shimgvw.dll C:\\Arkiv\\Brev.txt", target.c_str()},
        {"C:\\x\\tool.exe", "C:\\x\\tool.exe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ShellCommand s = SplitOpenCommand(c.command, target);
        EXPECT_EQ(s.program, c.program);
        EXPECT_EQ(s.parameters, c.parameters);
    }
}

TEST(Job, DangerousDocumentTypes) {
    for (const char* path : {"x.exe", "C:\\a\\b.BAT", "b.js", "c.Lnk", "d.exe.", "e.exe  ", "f.hta", "g.ps1", "h.reg",
                             "C:\\a.b\\run.cmd", "i.scr", "j.msi", "k.vbs", "l.jar", "m.cpl", "n.pif", "o.wsf"})
        EXPECT_TRUE(IsDangerousDocumentType(path)) << path;
    for (const char* path : {"brev.doc", "brev.docx", "a.txt", "b.xlsx", "C:\\exe\\note", "c.pdf", "d.exe.doc", "e"})
        EXPECT_FALSE(IsDangerousDocumentType(path)) << path;
}
