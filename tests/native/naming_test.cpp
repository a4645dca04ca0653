// Expansion of metadata values and of target paths, and unique target names.
#include <gtest/gtest.h>

#include <string>

#include "fake_env.h"
#include "kivo_main.h"
#include "support.h"

namespace {

using testing_support::FakeEnv;

kivo::MetadataList Metadata(std::initializer_list<const char*> entries) {
    kivo::MetadataList list;
    for (const char* e : entries) list.Add(e);
    return list;
}

class Expand : public ::testing::Test {
protected:
    void SetUp() override {
        LogLevel = 0;
        DebugFileOn = true;
        testing_support::LoggedLines().clear();
    }
    void TearDown() override {
        LogLevel = 0;
        DebugFileOn = false;
    }
    FakeEnv env;  // Thursday 7 March 2024, 14:05:09, user nils
};

TEST_F(Expand, ValuesAndReferences) {
    const kivo::MetadataList metadata = Metadata({"Projekt=12", "Kund= Nils Berg ", "Kund_nr=77", "Tom=", "Ref=%Kund",
                                                  "Deep=%Projekt-%Ref", "Projekt=99", "Kod=%20"});
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"Brev", "Brev"},
        {"%yymmdd", "240307"},
        {"$yy\xA4mm", "2403"},
        {"a%20b$20c", "a b c"},
        {"%usr", "nils"},
        {"%Projekt %yymmdd", "12 240307"},
        {"%yymmdd %Projekt", "240307 12"},
        {"%Projekt", "12"},        // the first entry of a name
        {"%PROJEKT", "12"},        // looked up without case
        {"%Kund", "Nils Berg"},    // the value trimmed
        {"%Kund%", "Nils Berg%"},  // a closing "%" stays
        {"%Kund_nr.", "77."},      // "_" belongs to the name, "." does not
        {"%Kund.x", "Nils Berg.x"},
        {"%Kund %Kund_nr", "Nils Berg 77"},  // a longer name is another reference
        {"%Projekt%Projekt", "1212"},
        {"%Saknas", "%Saknas"},  // unknown names stay as written
        {"%Tom", "%Tom"},        // so do empty values
        {"% x", "% x"},          // the empty name is not in the list
        {"100%", "100%"},
        {"%Ok\xE4nd", "%Ok\xE4nd"},  // å..ÿ end a reference name
        {"%usrx", "%usrx"},
        {"%Ref", "Nils Berg"},  // values are expanded in later rounds
        {"%Deep", "12-Nils Berg"},
        {"%Kod", "%20"},           // an inserted value is not decoded again
        {"%yy-%yyyy", "24-2024"},  // whole placeholders only
        {"%i3 x", " x"},           // no path, no sequence number
    };
    for (const Case& c : cases) EXPECT_EQ(kivo::ExpandPlaceholders(c.value, metadata, env), c.expected) << c.value;
}

// The first pass visits every placeholder and leaves the ones it does not
// know to the metadata pass: a reference before a date does not hide the date
// or get lost.
TEST_F(Expand, FirstPassVisitsEveryPlaceholderAndKeepsReferences) {
    const kivo::MetadataList metadata = Metadata({"Projekt=12"});
    EXPECT_EQ(kivo::ExpandPlaceholders("%yymmdd %Projekt", metadata, env), "240307 12");
    EXPECT_EQ(kivo::ExpandPlaceholders("%Projekt", metadata, env), "12");
    EXPECT_EQ(kivo::ExpandPlaceholders("%Projekt %yymmdd", metadata, env), "12 240307");
    EXPECT_EQ(kivo::ExpandPlaceholders("%a %b %yy %q %mm %usr", metadata, env), "%a %b 24 %q 03 nils");
}

TEST_F(Expand, WithoutMetadataOnlyThePlaceholdersExpand) {
    const kivo::MetadataList none;
    EXPECT_EQ(kivo::ExpandPlaceholders("%Projekt %yy", none, env), "%Projekt 24");
    EXPECT_EQ(kivo::ExpandPlaceholders("%%", none, env), "%%");
    EXPECT_EQ(kivo::ExpandPlaceholders("a\036b", none, env), "a\036b");
}

TEST_F(Expand, ReferenceThatContainsItselfEmptiesTheText) {
    EXPECT_EQ(kivo::ExpandPlaceholders("Till %Self", Metadata({"Self=a %Self"}), env), "");
    // A longer name in the value is another reference.
    EXPECT_EQ(kivo::ExpandPlaceholders("%a", Metadata({"a=%ab", "ab=x"}), env), "x");
}

TEST_F(Expand, GrowthIsBounded) {
    // Each round doubles the text: 2^100 without a limit.
    EXPECT_EQ(kivo::ExpandPlaceholders("%a", Metadata({"a=%b%b", "b=%a%a"}), env), "");
    // Ten levels of four references: 4^10 references.
    EXPECT_EQ(kivo::ExpandPlaceholders("%a",
                                       Metadata({"a=%b%b%b%b", "b=%c%c%c%c", "c=%d%d%d%d", "d=%e%e%e%e", "e=%f%f%f%f",
                                                 "f=%g%g%g%g", "g=%h%h%h%h", "h=%i%i%i%i", "i=%j%j%j%j", "j=xxxxxxxx"}),
                                       env),
              "");
    // A cycle that grows slowly stops after 100 rounds, its last reference unresolved.
    const std::string cycled = kivo::ExpandPlaceholders("%a", Metadata({"a=x%b", "b=y%a"}), env);
    EXPECT_EQ(cycled.size(), 102u);
    EXPECT_EQ(cycled.substr(0, 4), "xyxy");
    EXPECT_EQ(cycled.substr(100), "%a");
}

TEST_F(Expand, LogsLookupsAboveLevelThree) {
    const kivo::MetadataList metadata = Metadata({"Projekt=12"});
    LogLevel = 3;
    kivo::ExpandPlaceholders("%Projekt %Saknas", metadata, env);
    EXPECT_TRUE(testing_support::LoggedLines().empty());
    LogLevel = 4;
    kivo::ExpandPlaceholders("%Projekt %Saknas", metadata, env);
    EXPECT_EQ(testing_support::LoggedLines(), (std::vector<std::string>{"Projekt=12", "Saknas="}));
}

class TargetName : public ::testing::Test {
protected:
    FakeEnv env;
};

TEST_F(TargetName, Expansion) {
    env.AddFile("C:\\Arkiv\\P-001.doc");
    env.AddFile("C:\\Arkiv\\P-002.doc");
    env.AddFile("C:\\Arkiv\\24-001.doc");
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"C:\\Arkiv\\Brev %yymmdd.doc", "C:\\Arkiv\\Brev 240307.doc"},
        {"C:\\Arkiv\\Brev$20$yy\xA4mm.doc", "C:\\Arkiv\\Brev 2403.doc"},
        {"C:\\Arkiv\\P-%i3.doc", "C:\\Arkiv\\P-003.doc"},
        {"C:\\Arkiv\\%yy-%i3.doc", "C:\\Arkiv\\24-002.doc"},  // counted after the year is in the name
        {"C:\\Arkiv\\P-%i3-%i3.doc", "C:\\Arkiv\\P-003-003.doc"},
        {"C:\\Arkiv\\%usr %Kund Brev.doc", "C:\\Arkiv\\nils  Brev.doc"},  // unknown placeholders go
        {"C:\\%yy\\%yyyy.doc", "C:\\24\\2024.doc"},
        {"C:\\Arkiv\\100%.doc", "C:\\Arkiv\\100.doc"},
    };
    for (const Case& c : cases) EXPECT_EQ(kivo::ResolveTargetName(c.path, env), c.expected) << c.path;
}

TEST_F(TargetName, InsertedValuesAreNotReadAgain) {
    env.user = "a%yy";
    EXPECT_EQ(kivo::ResolveTargetName("C:\\%usr-%yy.doc", env), "C:\\a%yy-24.doc");
}

TEST_F(TargetName, SequenceNeedsOneListing) {
    for (int i = 1; i <= 50; ++i) env.AddFile("C:\\Arkiv\\P-" + lib::ZeroPad(i, 3) + ".doc");
    EXPECT_EQ(kivo::ResolveTargetName("C:\\Arkiv\\P-%i3.doc", env), "C:\\Arkiv\\P-051.doc");
    EXPECT_EQ(env.listings, 1);
    EXPECT_EQ(env.probes, 0);
}

TEST_F(TargetName, ExistingFileGetsANumber) {
    env.AddFile("C:\\Arkiv\\Brev.doc");
    env.AddFile("C:\\Arkiv\\Brev_1.doc");
    env.AddFile("C:\\Arkiv\\Avtal");
    env.AddFolder("C:\\Arkiv\\Mapp.doc");
    env.AddFile("C:\\Arkiv\\rapport.tar.gz");
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\Arkiv\\Brev.doc", "C:\\Arkiv\\Brev_2.doc"},
        {"C:\\Arkiv\\BREV.DOC", "C:\\Arkiv\\BREV_2.DOC"},
        {"C:\\Arkiv\\Avtal", "C:\\Arkiv\\Avtal_1"},
        {"C:\\Arkiv\\Mapp.doc", "C:\\Arkiv\\Mapp.doc"},  // a folder is no file
        {"C:\\Arkiv\\rapport.tar.gz", "C:\\Arkiv\\rapport.tar_1.gz"},
        {"C:\\Arkiv\\Ny.doc", "C:\\Arkiv\\Ny.doc"},
    };
    for (const Case& c : cases) EXPECT_EQ(kivo::ResolveTargetName(c.path, env), c.expected) << c.path;
}

}  // namespace
