// Nested distribution lists: each list is read and expanded once per import,
// without recursion, and gives the book that the recursive expansion (which
// expands a list again on every path) gave, in the full load and in the
// picker. Long chains and lists that all contain each other take time in
// proportion to their size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "wab/ab_session.h"
#include "wab/recursive_import.h"
#include "wab/wab_harness.h"

namespace {

using ruxel::test::BookHandle;
using wabtest::Connection;
using wabtest::Text;

// Everything a load or a pick leaves in a book and its checker.
struct Outcome {
    int32_t status = 0;
    std::vector<AddrData> addresses;
    std::vector<GroupData> groups;
    std::vector<SelectDialData> selectDial;
    std::vector<uint32_t> members;
    CheckSummary summary{};
    std::string rejected;
};

std::string Rejected(AddrBook* book) {
    std::string out;
    for (uint32_t type = 0; type < 4; ++type) {
        char buffer[4096];
        EXPECT_EQ(ruxelGetIllegalMember(book, type, buffer, sizeof buffer), RUXEL_OK);
        out.append(buffer, sizeof buffer);
    }
    return out;
}

Outcome OutcomeOf(AddrBook* book, int32_t status, const CheckSummary& summary) {
    Outcome o;
    o.status = status;
    o.addresses.assign(book->Addresses.Data(), book->Addresses.Data() + book->AddrCount);
    o.groups.assign(book->Groups.Data(), book->Groups.Data() + book->GroupCount);
    o.selectDial = ruxel::test::SelectDial(book);
    o.members = ruxel::test::Members(book);
    o.summary = summary;
    o.rejected = Rejected(book);
    return o;
}

// The slots of a group, in order or sorted.
std::vector<uint32_t> Slots(const GroupData& g, bool sorted) {
    std::vector<uint32_t> out(g.Members, g.Members + std::min<uint32_t>(g.MemberCount, 50));
    if (sorted) std::sort(out.begin(), out.end());
    return out;
}

// Whether a group (by its name) is one of a list that reaches lists that
// reach each other: the recursion expands a cycle again from each list by
// which it is entered, the library once, from the first list of it that it
// met, so the same members may come in another order.
using InCycle = std::function<bool(const GroupData&)>;

::testing::AssertionResult Same(const Outcome& want, const Outcome& got,
                                const InCycle& inCycle = nullptr) {
    auto fail = [] { return ::testing::AssertionFailure(); };
    if (want.status != got.status) return fail() << "status " << want.status << " / " << got.status;
    if (want.addresses.size() != got.addresses.size()) {
        return fail() << want.addresses.size() << " / " << got.addresses.size() << " addresses";
    }
    for (std::size_t i = 0; i < want.addresses.size(); ++i) {
        if (std::memcmp(&want.addresses[i], &got.addresses[i], sizeof(AddrData)) != 0) {
            return fail() << "address " << i << " (" << want.addresses[i].Name << " / "
                          << got.addresses[i].Name << ")";
        }
    }
    if (want.groups.size() != got.groups.size()) {
        return fail() << want.groups.size() << " / " << got.groups.size() << " groups";
    }
    for (std::size_t g = 0; g < want.groups.size(); ++g) {
        const GroupData& a = want.groups[g];
        const GroupData& b = got.groups[g];
        const bool anyOrder = inCycle && inCycle(a);
        if (anyOrder ? std::strcmp(a.Name, b.Name) != 0 || a.MemberCount != b.MemberCount ||
                           Slots(a, true) != Slots(b, true)
                     : std::memcmp(&a, &b, sizeof a) != 0) {
            auto show = [](const GroupData& x) {
                std::string s = std::string(x.Name) + " " + std::to_string(x.MemberCount) + ":";
                for (uint32_t i = 0; i < std::min<uint32_t>(x.MemberCount, 50); ++i) {
                    s += " " + std::to_string(x.Members[i]);
                }
                return s;
            };
            return fail() << "group " << g << ": " << show(a) << " / " << show(b);
        }
    }
    if (want.selectDial != got.selectDial) return fail() << "select-dial lists differ";
    if (want.members != got.members) return fail() << "member lists differ";
    if (std::memcmp(&want.summary, &got.summary, sizeof want.summary) != 0) {
        return fail() << "summaries differ";
    }
    if (want.rejected != got.rejected) return fail() << "rejected destinations differ";
    return ::testing::AssertionSuccess();
}

const CheckOptions kOptions[] = {{16, 0, 0, 50}, {16, 1, 0, 50}};

// Most seconds for a chain of 100,000 lists. Most of the time goes to the
// test provider's own accounting of every object and buffer, which the
// sanitizers slow down by twenty times.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kChainBound = 60.0;
#else
constexpr double kChainBound = 5.0;
#endif

class NestedListsTest : public wabtest::WabTest {
 protected:
    // The full load or the pick of the fixture, first by the recursive
    // expansion, then by the library; each on a connection of its own.
    std::pair<Outcome, Outcome> Both(bool picker, uint32_t filter, const CheckOptions& options) {
        Outcome results[2];
        const std::vector<wabtest::Dialog> dialogs = P().dialogs;
        P().dialogs.clear();
        for (const wabtest::Dialog& d : dialogs) {
            P().dialogs.push_back(d);
            P().dialogs.push_back(d);
        }
        P().nextDialog = 0;
        for (int run = 0; run < 2; ++run) {
            BookHandle book;
            EXPECT_EQ(ruxelSetSendMode(book, filter), RUXEL_OK);
            Connection connection({"Fax", "Home", "Mail"});
            CheckSummary summary{};
            int32_t status = 0;
            if (run == 0) {
                AbSession& session = *connection.get();
                status = session.AttachBook(book);
                EXPECT_EQ(status, RUXEL_OK);
                if (picker) {
                    status = wabtest::reference::PickWithRecursion(session, options, &summary);
                } else {
                    status = wabtest::reference::RecursiveImport(session).LoadAll();
                }
            } else if (picker) {
                status = ruxelOpenWAB(connection, book, nullptr, &options, &summary);
            } else {
                status = ruxelLoadWAB(connection, book);
            }
            results[run] = OutcomeOf(book, status, summary);
        }
        return {results[0], results[1]};
    }

    // Persons with a business fax, a home fax and mail in random mixes, some
    // equal to others, some that the checker rejects.
    void RandomPersons(std::mt19937& rng, int count) {
        auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
        for (int i = 0; i < count; ++i) {
            const std::string id = "p" + std::to_string(i);
            std::vector<wabtest::Property> props;
            const int twin = pick(6) == 0 && i > 0 ? static_cast<int>(pick(i)) : i;
            const std::string n = std::to_string(twin);
            if (pick(4) != 0) props.push_back(Text(PR_BUSINESS_FAX_NUMBER, "1" + n));
            if (pick(3) == 0) props.push_back(Text(PR_HOME_FAX_NUMBER, "2" + n));
            if (pick(3) == 0) props.push_back(Text(PR_EMAIL_ADDRESS, "m" + n + "@x.example"));
            if (pick(8) == 0)
                props.push_back(Text(PR_EMAIL_ADDRESS, "d" + n + "@x(FAX#3" + n + ")"));
            if (pick(10) == 0) props.push_back(Text(PR_BUSINESS_FAX_NUMBER, "call " + n));
            Person(id, "P" + n, props);
        }
    }

    // Lists whose rows name persons, other lists (listShare rows in 20),
    // themselves, the same entry twice and now and then an entry that is
    // missing. With acyclic, a list names only lists after it.
    void RandomLists(std::mt19937& rng, int lists, int persons, int maxRows, uint32_t listShare,
                     bool acyclic, bool faults) {
        auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
        for (int l = 0; l < lists; ++l) {
            std::vector<std::string> rows;
            const uint32_t n = pick(static_cast<uint32_t>(maxRows) + 1);
            for (uint32_t r = 0; r < n; ++r) {
                const uint32_t roll = pick(20);
                if (roll < 19 - listShare) {
                    rows.push_back("p" + std::to_string(pick(static_cast<uint32_t>(persons))));
                } else if (roll < 19) {
                    if (acyclic) {
                        if (l + 1 < lists) {
                            rows.push_back(
                                "l" +
                                std::to_string(l + 1 + static_cast<int>(pick(lists - l - 1))));
                        }
                    } else {
                        rows.push_back("l" + std::to_string(pick(static_cast<uint32_t>(lists))));
                    }
                } else {
                    rows.push_back("missing");
                }
            }
            const std::string name =
                pick(12) == 0 ? "L;" + std::to_string(l) : "L" + std::to_string(l);
            wabtest::Entry& e = List("l" + std::to_string(l), name, rows);
            if (faults && pick(8) == 0) {
                switch (pick(4)) {
                    case 0:
                        e.failRowAt = static_cast<int>(1 + pick(3));
                        break;
                    case 1:
                        e.tableFails = true;
                        break;
                    case 2:
                        e.rowWithoutId = true;
                        break;
                    default:
                        e.rowsPerQuery = 2;
                        break;
                }
            }
        }
    }

    void RandomRoot(std::mt19937& rng, int lists, int persons) {
        auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
        std::vector<std::string> root;
        std::vector<wabtest::Pick> picks;
        const uint32_t n = 1 + pick(8);
        for (uint32_t i = 0; i < n; ++i) {
            const std::string id = pick(3) == 0
                                       ? "p" + std::to_string(pick(static_cast<uint32_t>(persons)))
                                       : "l" + std::to_string(pick(static_cast<uint32_t>(lists)));
            root.push_back(id);
            wabtest::Pick p;
            p.id = id;
            p.well = 1 + pick(3);
            p.withWell = pick(6) != 0;
            picks.push_back(p);
        }
        Root(root);
        Dialogs({{wabtest::DialogResult::Confirm, picks}});
    }

    // The fixture in a few lines, for a failure message.
    std::string Describe() {
        std::string out;
        for (const auto& [id, e] : P().entries) {
            out += id + (e.type == RUXEL_OBJ_DISTLIST ? " list " : " ") + e.displayName + ":";
            for (const std::string& m : e.members) out += " " + m;
            for (const wabtest::Property& p : e.properties) {
                out += " " + std::to_string(RUXEL_PROP_ID(p.tag) & 0xFF) + "=" + p.text;
            }
            if (e.failRowAt || e.tableFails || e.rowWithoutId) out += " (fault)";
            out += "\n";
        }
        return out;
    }

    // Whether the list of a group ("L3", "L;3", with or without a view's
    // label) reaches, or is, a list that shares a cycle with another list.
    bool ReachesACycle(const GroupData& group) {
        std::string_view name = group.Name;
        if (!name.starts_with("L")) return false;
        name.remove_prefix(name.starts_with("L;") ? 2 : 1);
        const std::string list = "l" + std::string(name.substr(0, name.find(' ')));
        auto reached = [&](const std::string& from) {
            std::set<std::string> seen;
            std::vector<std::string> todo{from};
            while (!todo.empty()) {
                const std::string at = todo.back();
                todo.pop_back();
                const auto entry = P().entries.find(at);
                if (entry == P().entries.end()) continue;
                for (const std::string& m : entry->second.members) {
                    if (seen.insert(m).second) todo.push_back(m);
                }
            }
            return seen;
        };
        std::set<std::string> from = reached(list);
        from.insert(list);
        for (const std::string& x : from) {
            if (x[0] != 'l') continue;
            const std::set<std::string> ahead = reached(x);
            for (const std::string& y : ahead) {
                if (y != x && y[0] == 'l' && reached(y).count(x) != 0) return true;
            }
        }
        return false;
    }

    uint32_t CompareRandom(uint32_t seed, int rounds, int lists, int persons, int maxRows,
                           uint32_t listShare, bool acyclic, bool faults) {
        std::mt19937 rng(seed);
        const uint32_t filters[] = {0, RUXEL_FILTER_EMAIL, RUXEL_FILTER_EMAIL | RUXEL_FILTER_DEVICE,
                                    RUXEL_FILTER_FAX | RUXEL_FILTER_DEVICE};
        uint32_t largest = 0;
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            P().Reset();
            RandomPersons(rng, persons);
            RandomLists(rng, 1 + static_cast<int>(rng() % lists), persons, maxRows, listShare,
                        acyclic, faults);
            RandomRoot(rng, lists, persons);
            const uint32_t filter = filters[rng() % 4];
            const bool picker = rng() % 2 == 1;
            const CheckOptions& options = kOptions[rng() % 2];
            const auto [want, got] = Both(picker, filter, options);
            // Where a load reaches lists that reach each other, its groups
            // hold the same members, maybe in another order; the rest, and
            // everything the picker gives, is the same byte for byte.
            const InCycle inCycle = [&](const GroupData& g) { return !picker && ReachesACycle(g); };
            EXPECT_TRUE(Same(want, got, inCycle))
                << "round " << round << (picker ? " (picker)" : " (load)") << ", filter " << filter
                << "\n"
                << Describe();
            EXPECT_TRUE(AllGivenBack()) << "round " << round;
            for (const GroupData& g : got.groups) largest = std::max(largest, g.MemberCount);
        }
        return largest;
    }
};

TEST_F(NestedListsTest, SmallGraphsWithCyclesGiveTheBookOfTheRecursiveExpansion) {
    // Cycles, lists that contain themselves, diamonds and repeats; small
    // enough that every group keeps fewer than 50 members.
    CompareRandom(1, 1500, 6, 8, 5, 8, false, false);
    // Denser: most rows name lists.
    CompareRandom(5, 1500, 5, 6, 6, 12, false, false);
}

TEST_F(NestedListsTest, LargeAcyclicGraphsGiveTheBookOfTheRecursiveExpansion) {
    // Diamonds of lists with more than 50 members: the counts past the slots
    // add up the same way.
    EXPECT_GT(CompareRandom(2, 150, 6, 150, 120, 1, true, false), 60u);
}

TEST_F(NestedListsTest, ListsThatCannotBeReadGiveTheBookOfTheRecursiveExpansion) {
    // Inside a cycle a list that cannot be read may drop members that the
    // recursion would have found again on another path: not compared.
    CompareRandom(3, 800, 8, 8, 5, 8, true, true);
}

TEST_F(NestedListsTest, AListMetOnManyPathsIsReadOnce) {
    // Nine lists that each contain the others (and a person each): the
    // recursive expansion opened them 21.7 million times.
    const int n = 9;
    std::vector<std::string> all;
    for (int i = 0; i < n; ++i) all.push_back("l" + std::to_string(i));
    for (int i = 0; i < n; ++i) {
        FaxPerson("p" + std::to_string(i), "P" + std::to_string(i), std::to_string(100 + i));
        std::vector<std::string> rows{"p" + std::to_string(i)};
        rows.insert(rows.end(), all.begin(), all.end());
        List(all[static_cast<std::size_t>(i)], "L" + std::to_string(i), rows);
    }
    Root(all);
    BookHandle book;
    Connection connection({"Fax", "Home", "Mail"});
    ASSERT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
    ASSERT_EQ(book.get()->GroupCount, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        // The list's own person first, then the others in the order the
        // walk meets them.
        std::vector<uint32_t> want{static_cast<uint32_t>(i)};
        for (int k = 0; k < n; ++k) {
            if (k != i) want.push_back(static_cast<uint32_t>(k));
        }
        EXPECT_EQ(ruxel::test::GroupMembers(book, static_cast<uint32_t>(i)), want) << i;
    }
    for (const std::string& id : all) {
        // Its type is learnt where a list first meets it and in the personal
        // address book's table; it is read once.
        EXPECT_LE(P().account.opens[id], 3) << id;
        EXPECT_EQ(P().account.tables[id], 1) << id;
    }
}

// ---- Time against size ---------------------------------------------------

class NestedListsScale : public NestedListsTest {
 protected:
    // A chain of n lists, each holding the next; the last seven hold a
    // person each as well. The personal address book holds the first, the
    // middle and the last list.
    void Chain(int n) {
        P().Reset();
        for (int i = 0; i < 7; ++i) {
            FaxPerson("p" + std::to_string(i), "P" + std::to_string(i), std::to_string(100 + i));
        }
        for (int i = 0; i < n; ++i) {
            std::vector<std::string> rows;
            if (i + 1 < n) rows.push_back("l" + std::to_string(i + 1));
            if (i >= n - 7) rows.push_back("p" + std::to_string(i - (n - 7)));
            List("l" + std::to_string(i), "L" + std::to_string(i), rows);
        }
        Root({"l0", "l" + std::to_string(n / 2), "l" + std::to_string(n - 1)});
        Dialogs({{wabtest::DialogResult::Confirm, {{"l0", MAPI_TO}}}});
    }

    // Seconds for the load (or the pick) of the fixture; the book is
    // checked on the way.
    double Run(bool picker, int n) {
        BookHandle book;
        Connection connection({"Fax", "Home", "Mail"});
        CheckSummary summary{};
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = picker
                                   ? ruxelOpenWAB(connection, book, nullptr, &kOptions[0], &summary)
                                   : ruxelLoadWAB(connection, book);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(status, RUXEL_OK);
        EXPECT_EQ(book.get()->AddrCount, 7u);
        const uint32_t groups = picker ? 1u : (n > 1 ? 3u : 1u);
        EXPECT_EQ(book.get()->GroupCount, groups);
        if (book.get()->GroupCount > 0) {
            EXPECT_EQ(ruxel::test::GroupMembers(book, 0),
                      (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
        }
        return took.count();
    }
};

TEST_F(NestedListsScale, AChainOfAHundredThousandListsTakesTimeInProportion) {
    for (bool picker : {false, true}) {
        SCOPED_TRACE(picker ? "picker" : "load");
        Chain(10000);
        const double small = Run(picker, 10000);
        Chain(100000);
        const double large = Run(picker, 100000);
        // Nothing recursive: the recursion overflowed the stack at 7,000.
        EXPECT_LT(large, kChainBound) << small << " s, " << large << " s";
        EXPECT_LT(large / std::max(small, 1e-3), 20.0) << small << " s, " << large << " s";
        for (const auto& [id, count] : P().account.tables) {
            ASSERT_LE(count, 1) << id;
        }
        // Two opens of each list (its type, its rows), and one more for the
        // type of each list in the personal address book's table.
        for (const auto& [id, count] : P().account.opens) {
            if (id[0] != 'l') continue;  // persons are read wherever they are met
            const bool inRoot = std::count(P().Pab().members.begin(), P().Pab().members.end(), id);
            ASSERT_LE(count, inRoot ? 3 : 2) << id;
        }
        // And the same book as the recursive expansion where that still runs.
        Chain(300);
        const auto [want, got] = Both(picker, 0, kOptions[0]);
        EXPECT_TRUE(Same(want, got));
    }
}

// n lists, each holding a person and the next list, all of them in the
// personal address book; closed, the last holds the first.
double LoadRing(NestedListsScale& test, int n, bool closed) {
    test.P().Reset();
    std::vector<std::string> all;
    for (int i = 0; i < n; ++i) {
        test.FaxPerson("p" + std::to_string(i), "P" + std::to_string(i), std::to_string(100 + i));
        std::vector<std::string> rows{"p" + std::to_string(i)};
        if (closed || i + 1 < n) rows.push_back("l" + std::to_string((i + 1) % n));
        test.List("l" + std::to_string(i), "L" + std::to_string(i), rows);
        all.push_back("l" + std::to_string(i));
    }
    test.Root(all);
    BookHandle book;
    Connection connection({"Fax", "Home", "Mail"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // One group per list (the home and mail groups are empty): its own
    // person first; in the ring every list reaches every person.
    EXPECT_EQ(book.get()->AddrCount, static_cast<uint32_t>(n));
    EXPECT_EQ(book.get()->GroupCount, static_cast<uint32_t>(n));
    for (uint32_t g = 0; g < book.get()->GroupCount; ++g) {
        const GroupData& group = book.get()->Groups[g];
        EXPECT_EQ(group.Members[0], g);
        EXPECT_EQ(group.MemberCount, closed ? static_cast<uint32_t>(n) : n - g);
        if (::testing::Test::HasFailure()) break;
    }
    return took.count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TEST_F(NestedListsScale, ARingOfListsCostsWhatAChainOfTheSameSizeCosts) {
    // Once only the first list of a cycle kept its expansion, and each other
    // list walked the whole ring again: 1,000 lists took 8.4 s, 2,000 took
    // 34 s, against 0.03 s and 0.06 s for the chains. Timed in turns, the
    // median of three each.
    for (const int n : {1000, 2000}) {
        std::vector<double> chain;
        std::vector<double> ring;
        for (int round = 0; round < 3; ++round) {
            chain.push_back(LoadRing(*this, n, false));
            ring.push_back(LoadRing(*this, n, true));
            ASSERT_LT(ring.back(), 20 * chain.back() + 1.0) << n << ": chain " << chain.back();
        }
        EXPECT_LT(Median(ring), 3 * Median(chain) + 0.1)
            << n << ": chain " << Median(chain) << " s, ring " << Median(ring) << " s";
    }
}

TEST_F(NestedListsScale, ThirtyListsThatAllContainEachOtherLoadAtOnce) {
    const int n = 30;
    std::vector<std::string> all;
    for (int i = 0; i < n; ++i) all.push_back("l" + std::to_string(i));
    for (int i = 0; i < n; ++i) {
        FaxPerson("p" + std::to_string(i), "P" + std::to_string(i), std::to_string(100 + i));
        std::vector<std::string> rows{"p" + std::to_string(i)};
        rows.insert(rows.end(), all.begin(), all.end());
        List(all[static_cast<std::size_t>(i)], "L" + std::to_string(i), rows);
    }
    Root(all);
    std::vector<wabtest::Pick> picks;
    for (const std::string& id : all) picks.push_back({id, MAPI_TO, true});
    Dialogs({{wabtest::DialogResult::Confirm, picks}});
    for (bool picker : {false, true}) {
        SCOPED_TRACE(picker ? "picker" : "load");
        BookHandle book;
        Connection connection({"Fax", "Home", "Mail"});
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = picker
                                   ? ruxelOpenWAB(connection, book, nullptr, &kOptions[0], nullptr)
                                   : ruxelLoadWAB(connection, book);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(status, RUXEL_OK);
        EXPECT_LT(took.count(), 5.0);
        EXPECT_EQ(book.get()->AddrCount, static_cast<uint32_t>(n));
        ASSERT_EQ(book.get()->GroupCount, static_cast<uint32_t>(n));
        // The load: every list's group holds all thirty, its own person
        // first. The picker: the first list takes them all, the others none.
        std::vector<uint32_t> everyone;
        for (uint32_t k = 0; k < n; ++k) everyone.push_back(k);
        EXPECT_EQ(ruxel::test::GroupMembers(book, 0), everyone);
        std::vector<uint32_t> last{n - 1};
        for (uint32_t k = 0; k + 1 < n; ++k) last.push_back(k);
        EXPECT_EQ(ruxel::test::GroupMembers(book, n - 1), picker ? std::vector<uint32_t>{} : last);
    }
    for (const std::string& id : all) {
        EXPECT_LE(P().account.tables[id], 2) << id;  // once per connection
    }
}

}  // namespace
