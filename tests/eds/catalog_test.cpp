// The catalog of the desktop's address books: stable entry identifiers, a
// fixed order, and list members resolved to the entries they name.
#include "catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using edsprov::BookContents;
using edsprov::Catalog;
using edsprov::ContactRecord;
using edsprov::ListMember;

ContactRecord Person(const std::string& uid, const std::string& name,
                     const std::vector<std::string>& emails = {}) {
    ContactRecord r;
    r.contact.uid = uid;
    r.contact.fields[vcarddir::kDisplayName] = name;
    r.contact.emails = emails;
    return r;
}

ContactRecord List(const std::string& uid, const std::string& name,
                   const std::vector<ListMember>& members) {
    ContactRecord r = Person(uid, name);
    r.contact.isGroup = true;
    r.members = members;
    return r;
}

std::vector<std::string> Ids(const Catalog& catalog) {
    std::vector<std::string> ids;
    for (const auto& e : catalog.entries()) ids.push_back(e.id);
    return ids;
}

std::vector<std::string> Members(const Catalog& catalog, const std::string& id) {
    std::vector<std::string> out;
    const auto entry = catalog.Find(id);
    if (!entry) return {"<no entry " + id + ">"};
    for (std::size_t m : catalog.entries()[*entry].members) out.push_back(catalog.entries()[m].id);
    return out;
}

TEST(Catalog, EntriesAreNamedByBookAndContactAndOrderedByBookThenName) {
    const std::vector<BookContents> books = {
        {"system-address-book",
         "Personal",
         {Person("u3", "Zoe"), Person("u2", "Anna"), Person("u1", "Anna"), Person("", "No UID"),
          Person("u3", "Zoe again")}},
        {"b2", "Work", {Person("u1", "Bert")}},
    };
    const Catalog catalog = Catalog::Build(books);
    // Ties on the name go by UID; a contact without a UID and a repeated UID
    // in one book are passed over; the same UID in another book is another
    // entry.
    EXPECT_EQ(Ids(catalog),
              (std::vector<std::string>{"eds:system-address-book/u1", "eds:system-address-book/u2",
                                        "eds:system-address-book/u3", "eds:b2/u1"}));
    EXPECT_EQ(catalog.entries()[2].contact.fields[vcarddir::kDisplayName], "Zoe");
    // Built again from the same books, every entry keeps its identifier.
    EXPECT_EQ(Ids(Catalog::Build(books)), Ids(catalog));
    EXPECT_EQ(catalog.Find("eds:b2/u1"), 3u);
    EXPECT_FALSE(catalog.Find("eds:b2/u2").has_value());
}

TEST(Catalog, ListMembersResolveToTheEntriesTheyNameAndTheRestArePassedOver) {
    const std::vector<BookContents> books = {
        {"s",
         "Personal",
         {Person("p1", "Ada", {"ada@example.org"}), Person("p2", "Bo"),
          List("l1", "Team",
               {
                   {"p1", "", ""},                  // in the list's own book
                   {"gone", "", "gone@x.invalid"},  // a contact that no longer exists
                   {"q1", "b2", ""},                // in the book it names
                   {"", "", "ADA@example.org"},     // by address, without a contact
                   {"", "", "nobody@example.org"},  // an address no contact has
                   {"l2", "", ""},                  // a nested list
                   {"l1", "", ""},                  // the list itself
                   {"q1", "", ""},                  // not in the list's own book
               }),
          List("l2", "Inner", {{"p2", "", ""}})}},
        {"b2", "Work", {Person("q1", "Cy")}},
    };
    const Catalog catalog = Catalog::Build(books);
    EXPECT_EQ(Members(catalog, "eds:s/l1"),
              (std::vector<std::string>{"eds:s/p1", "eds:b2/q1", "eds:s/p1", "eds:s/l2"}));
    EXPECT_EQ(Members(catalog, "eds:s/l2"), (std::vector<std::string>{"eds:s/p2"}));
    EXPECT_TRUE(catalog.entries()[*catalog.Find("eds:s/l2")].contact.isGroup);
}

TEST(Catalog, AMemberInABookThatIsNotReadIsFoundByItsUidInAnyBook) {
    const std::vector<BookContents> books = {
        {"s", "Personal", {List("l1", "Team", {{"q1", "old-book", ""}})}},
        {"b2", "Work", {Person("q1", "Cy")}},
    };
    EXPECT_EQ(Members(Catalog::Build(books), "eds:s/l1"), (std::vector<std::string>{"eds:b2/q1"}));
}

}  // namespace
