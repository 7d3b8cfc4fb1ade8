// The directory of collections: which files are read, groups and their
// members, identifiers that stay the same across runs, and files that cannot
// be read.
#include "contact_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "card_files.h"
#include "providers/vcard_dir_harness.h"

namespace {

using vcarddir::ContactDirectory;
using vcardtest::CrLf;
using vcardtest::TempDir;

// Feeds small card files to a ContactDirectory, either from a temporary directory through Load or
// straight from memory through AddFile, and checks the entries that come out. Card builds the text
// of one card, while Names and ByName translate between entry indexes and display names, so the
// tests need not know where an entry landed. With AddFile, Resolve is called after the last file
// and before any group's members are looked at.
std::string Card(const std::string& uid, const std::string& fn,
                 const std::vector<std::string>& more = {}, const char* version = "3.0") {
    std::vector<std::string> lines = {"BEGIN:VCARD", std::string("VERSION:") + version, "FN:" + fn};
    // An empty uid leaves the UID line out altogether, which gives the tests a card without an
    // identifier of its own.
    if (!uid.empty()) lines.push_back("UID:" + uid);
    lines.insert(lines.end(), more.begin(), more.end());
    lines.push_back("END:VCARD");
    return CrLf(lines);
}

// Order and repeats are kept, so a test can check the exact member list of a group.
std::vector<std::string> Names(const ContactDirectory& d, const std::vector<std::size_t>& indexes) {
    std::vector<std::string> out;
    for (std::size_t i : indexes)
        out.push_back(d.entries()[i].contact.fields[vcarddir::kDisplayName]);
    return out;
}

// Gives the first match, so names looked up in one test should differ. A miss is recorded as a
// failure without stopping the test, and 0 is returned.
std::size_t ByName(const ContactDirectory& d, const std::string& name) {
    for (std::size_t i = 0; i < d.entries().size(); ++i) {
        if (d.entries()[i].contact.fields[vcarddir::kDisplayName] == name) return i;
    }
    ADD_FAILURE() << "no " << name;
    return 0;
}

TEST(ContactDirectory, ReadsCollectionsAndTheRootsOwnFilesInNameOrder) {
    TempDir dir;
    // Written before a.VCF but expected after it, so the order cannot come from the order of
    // creation. The two names also show that the extension matches in either case.
    dir.Write("work/b.vcf", Card("b", "B"));
    dir.Write("work/a.VCF", Card("a", "A"));
    dir.Write("friends/c.vcard", Card("c", "C"));
    dir.Write("loose.vcf", Card("l", "Loose"));
    // This file and the next three must give no entry: a foreign extension, a hidden file, a
    // hidden directory and a file two levels down.
    dir.Write("work/notes.txt", Card("n", "Not a card file"));
    dir.Write("work/.hidden.vcf", Card("h", "Hidden"));
    dir.Write(".git/x.vcf", Card("g", "Hidden dir"));
    dir.Write("work/deeper/d.vcf", Card("d", "Too deep"));
    const ContactDirectory d = ContactDirectory::Load({dir.path()});
    std::vector<std::string> ids;
    for (const auto& e : d.entries()) ids.push_back(e.id);
    // Files lying directly in the root belong to a collection named after the root directory,
    // whose name differs with each temporary directory.
    const std::string root = std::filesystem::path(dir.path()).filename().string();
    EXPECT_EQ(ids,
              (std::vector<std::string>{"vcf:" + root + "/loose.vcf#l", "vcf:friends/c.vcard#c",
                                        "vcf:work/a.VCF#a", "vcf:work/b.vcf#b"}));
}

TEST(ContactDirectory, IdentifiersStayTheSameAcrossRunsAndAreUnique) {
    TempDir dir;
    dir.Write("c/one.vcf", Card("uid-1", "One"));
    // Four cards in one file cover the hard cases for an identifier: a plain UID, none, a repeated
    // one and one of 300 characters.
    dir.Write("c/many.vcf", Card("u", "First") + Card("", "No uid") + Card("u", "Same uid") +
                                Card(std::string(300, 'z'), "Long uid"));
    const ContactDirectory first = ContactDirectory::Load({dir.path()});
    // Another file added and the files rewritten in another order.
    dir.Write("c/0-new.vcf", Card("n", "New"));
    dir.Write("c/one.vcf", Card("uid-1", "One renamed"));
    const ContactDirectory second = ContactDirectory::Load({dir.path()});
    for (const char* name : {"First", "No uid", "Same uid", "Long uid"}) {
        const std::string& id = first.entries()[ByName(first, name)].id;
        // The new file sorts ahead of the others and shifts the indexes, so entries are matched by
        // name; their identifiers must not move with them.
        EXPECT_EQ(second.entries()[ByName(second, name)].id, id) << name;
        // The 300-character UID cannot appear whole in an identifier under this limit.
        EXPECT_LT(id.size(), 100u) << name;
    }
    EXPECT_EQ(first.entries()[ByName(first, "One")].id, "vcf:c/one.vcf#uid-1");
    EXPECT_EQ(second.entries()[ByName(second, "One renamed")].id, "vcf:c/one.vcf#uid-1");
    std::set<std::string> ids;
    // insert reports false for an identifier already seen, which would catch the two cards sharing
    // the UID "u".
    for (const auto& e : second.entries()) EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    // The card without a UID is second in its file, so its position counted from 0 is 1.
    EXPECT_EQ(first.entries()[ByName(first, "No uid")].id, "vcf:c/many.vcf#@1");
}

TEST(ContactDirectory, GroupsInBothFormsNestedWithUnknownMembersPassedOver) {
    ContactDirectory d;
    // The UIDs here and the MEMBER values below differ in letter case and in the "urn:uuid:"
    // prefix, and must match all the same.
    d.AddFile("c", "people.vcf",
              Card("urn:uuid:AAAA-1", "Ann", {"EMAIL:ann@x.example"}) + Card("bbbb-2", "Bob") +
                  Card("cccc-3", "Cid"));
    // Added before the file that holds its member Inner, so that link can be found only once all
    // files are in.
    d.AddFile("c", "team.vcf",
              Card("urn:uuid:team", "Team",
                   {"KIND:group", "MEMBER:urn:uuid:aaaa-1", "MEMBER:urn:uuid:nobody",
                    "MEMBER:urn:uuid:inner", "MEMBER:mailto:ann@x.example", "MEMBER:urn:uuid:team"},
                   "4.0"));
    d.AddFile("c", "inner.vcf",
              Card("inner", "Inner",
                   {"X-ADDRESSBOOKSERVER-KIND:group", "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:BBBB-2",
                    "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:gone"}));
    // The same UID as Bob in collection "c", so each group must show which of the two it picks.
    // Cid exists only in "c".
    d.AddFile("other", "x.vcf", Card("bbbb-2", "Bob elsewhere"));
    d.AddFile("other", "g.vcf",
              Card("g", "Other group",
                   {"KIND:group", "MEMBER:urn:uuid:bbbb-2", "MEMBER:urn:uuid:cccc-3"}, "4.0"));
    d.Resolve();
    const auto& team = d.entries()[ByName(d, "Team")];
    EXPECT_TRUE(team.contact.isGroup);
    // The unknown member and the group itself are passed over; the e-mail
    // member names Ann again.
    EXPECT_EQ(Names(d, team.members), (std::vector<std::string>{"Ann", "Inner", "Ann"}));
    EXPECT_EQ(Names(d, d.entries()[ByName(d, "Inner")].members), (std::vector<std::string>{"Bob"}));
    // A UID is looked up in the group's own collection first, then anywhere.
    EXPECT_EQ(Names(d, d.entries()[ByName(d, "Other group")].members),
              (std::vector<std::string>{"Bob elsewhere", "Cid"}));
}

TEST(ContactDirectory, UnreadableAndHugeFilesArePassedOverAndTheRestRead) {
    TempDir dir;
    dir.Write("c/a.vcf", Card("a", "A"));
    dir.Write("c/z.vcf", Card("z", "Z"));
    // Larger than the cap: a sparse file, never read.
    const std::string huge = dir.Write("c/huge.vcf", Card("h", "Huge"));
    // Lengthens the file to one byte past the cap without writing the data.
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(vcarddir::kMaxCardFileBytes + 1)), 0);
    // At the cap exactly: read.
    std::string fits = Card("f", "Fits");
    // Padding with line ends brings the file to the exact cap without adding a card.
    fits.resize(vcarddir::kMaxCardFileBytes, '\n');
    dir.Write("c/fits.vcf", fits);
    // Neither regular nor readable.
    ASSERT_EQ(mkfifo((dir.path() + "/c/fifo.vcf").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/nonexistent/x.vcf", (dir.path() + "/c/dangling.vcf").c_str()), 0);
    std::filesystem::create_directories(dir.path() + "/c/dir.vcf");
    const std::string locked = dir.Write("c/locked.vcf", Card("l", "Locked"));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // The length is given because the data starts with a NUL byte, where a string built from the
    // literal alone would end.
    dir.Write("c/garbage.vcf", std::string("\0\xFF\xFE\x01 BEGIN:VCARD\r\n:\r\n;;;\r\n", 22));

    vcarddir::ScanReport report;
    // The second root does not exist, and must not keep the first from being read.
    const ContactDirectory d = ContactDirectory::Load({dir.path(), "/nonexistent-root"}, &report);
    std::vector<std::string> names;
    for (const auto& e : d.entries()) names.push_back(e.contact.fields[vcarddir::kDisplayName]);
    std::vector<std::string> expected = {"A", "Fits"};
    if (geteuid() == 0) expected.push_back("Locked");  // root reads it anyway
    // Added last because the entries come in file name order, with locked.vcf before z.vcf.
    expected.push_back("Z");
    // The garbage file gives one empty card (BEGIN without END), kept.
    names.erase(std::remove(names.begin(), names.end(), ""), names.end());
    EXPECT_EQ(names, expected);
    // Only the sparse file counts; the one exactly at the cap does not.
    EXPECT_EQ(report.tooLarge, 1u);
}

}  // namespace
