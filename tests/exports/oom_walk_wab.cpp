// Every allocation of the external address-book calls (connect, import,
// pick, keep the select-dial list), failed one at a time, with the test
// provider of tests/wab standing in for the system's address book. After
// every scene the provider must have every object and buffer back and be
// unloaded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "book/addr_book.h"
#include "exports/oom_walk.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "support/provider_setting.h"
#include "wab/provider_state.h"

#ifndef RUXELAB_OOM_PROVIDER
#define RUXELAB_OOM_PROVIDER ""
#endif

namespace {

using ruxel::oom::Case;
using ruxel::oom::Operation;
using ruxel::oom::Snapshot;

wabtest::State& P() { return *RuxelTestProviderState(); }

wabtest::Property Text(uint32_t tag, const std::string& text) {
    wabtest::Property p;
    p.tag = tag;
    p.text = text;
    return p;
}

void Person(const std::string& id, const std::string& name,
            std::vector<wabtest::Property> properties) {
    wabtest::Entry& e = P().entries[id];
    e.type = RUXEL_OBJ_PERSON;
    e.displayName = name;
    properties.insert(properties.begin(), Text(PR_DISPLAY_NAME, name));
    e.properties = properties;
}

void List(const std::string& id, const std::string& name, std::vector<std::string> members) {
    wabtest::Entry& e = P().entries[id];
    e.type = RUXEL_OBJ_DISTLIST;
    e.displayName = name;
    e.members = std::move(members);
}

// Persons with several destinations each, two lists (one inside the other)
// and dialogs that pick persons and lists; the provider setting of the
// scene names the test provider.
void ProviderScene(Case& c) {
    P().Reset();
    Person("ana", "Ana Ruiz",
           {Text(PR_BUSINESS_FAX_NUMBER, "0044 20 7946 0018"),
            Text(PR_HOME_FAX_NUMBER, "0044 20 7946 0099"),
            Text(PR_EMAIL_ADDRESS, "ana.ruiz@example.co.uk"), Text(PR_COMPANY_NAME, "Example Ltd."),
            Text(PR_BUSINESS_ADDRESS_CITY, "London")});
    Person("tom", "Tom Okafor", {Text(PR_BUSINESS_FAX_NUMBER, "+49 30 5550 1234")});
    Person("desk", "Front desk", {Text(PR_EMAIL_ADDRESS, "fax-gw@example.org(FAX#0301234)")});
    List("team", "Team", {"ana", "tom"});
    List("all", "Everyone", {"team", "desk", "ana"});
    P().Pab().members = {"ana", "tom", "desk", "team", "all"};
    const wabtest::Dialog pick{
        wabtest::DialogResult::Confirm,
        {{"ana", MAPI_TO, true}, {"all", MAPI_CC, true}, {"desk", MAPI_BCC, true}}};
    P().dialogs = {pick, pick, pick, pick};
    ruxel::test::WriteProviderSetting(c.dir, RUXELAB_OOM_PROVIDER);
}

const char* const kLabels[] = {"Fax", "Home", "Mail"};

void ConnectedScene(Case& c) {
    ProviderScene(c);
    ASSERT_EQ(ruxelInitWAB(&c.session, 3, kLabels), RUXEL_OK);
    ASSERT_EQ(ruxelSetSendMode(c.book, RUXEL_FILTER_FAX), RUXEL_OK);
}

void ExpectProviderGivenBack() {
    EXPECT_TRUE(P().Clean()) << P().Describe();
    EXPECT_EQ(P().account.loads, P().account.unloads) << "the provider library stayed loaded";
}

const std::vector<int32_t> kImportFailures = {
    RUXEL_E_ALLOC_SEEN_SET,    RUXEL_E_NOT_FOUND,          RUXEL_E_ALLOC_TAG_LIST,
    RUXEL_E_ALLOC_SESSION,     RUXEL_E_ALLOC_ADDRESSES,    RUXEL_E_ALLOC_GROUPS,
    RUXEL_E_ALLOC_SELECT_DIAL, RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST,
    RUXEL_E_ALLOC_CHECK_LIST,  RUXEL_E_WAB_LIBRARY_LOAD};

int32_t Pick(Case& c, AbSession* session) {
    const CheckOptions options{16, 1, 0, 50};
    CheckSummary summary{};
    return ruxelOpenWAB(session, c.book, nullptr, &options, &summary);
}

Operation Imported(const char* name, std::function<int32_t(Case&)> call) {
    return Operation(name, ConnectedScene, std::move(call), kImportFailures)
        .RetryAlways()
        .PartialResults()
        .AfterScene(ExpectProviderGivenBack);
}

TEST(OutOfMemoryWalk, Connect) {
    ruxel::oom::Walk(
        Operation("connect", ProviderScene,
                  [](Case& c) {
                      // A second connection (the call made twice)
                      // replaces the first.
                      if (c.session != nullptr) ruxelExitWAB(c.session);
                      c.session = nullptr;
                      return ruxelInitWAB(&c.session, 3, kLabels);
                  },
                  {RUXEL_E_ALLOC_SESSION})
            .CheckFailure([](Case& c, int32_t, const Snapshot&) { EXPECT_EQ(c.session, nullptr); })
            .AfterScene(ExpectProviderGivenBack));
}

// One test per call, so that they can run side by side.
TEST(OutOfMemoryWalk, Import) {
    ruxel::oom::Walk(Imported("import", [](Case& c) { return ruxelLoadWAB(c.session, c.book); }));
}
TEST(OutOfMemoryWalk, ImportWithoutAConnection) {
    ruxel::oom::Walk(Imported("import without a connection",
                              [](Case& c) { return ruxelLoadWAB(nullptr, c.book); }));
}
TEST(OutOfMemoryWalk, Pick) {
    ruxel::oom::Walk(Imported("pick", [](Case& c) { return Pick(c, c.session); }));
}
TEST(OutOfMemoryWalk, PickWithoutAConnection) {
    ruxel::oom::Walk(
        Imported("pick without a connection", [](Case& c) { return Pick(c, nullptr); }));
}

// Keeping the select-dial list of an external book reports a settings file it
// cannot write; each refusal must leave the settings file whole: the old one
// or the new one.
TEST(OutOfMemoryWalk, KeepingTheSelectDialListOfAnExternalBook) {
    std::string whole;
    {
        Case c;
        ConnectedScene(c);
        ASSERT_EQ(Pick(c, c.session), RUXEL_OK);
        ASSERT_EQ(ruxelSaveWAB(0, c.book), RUXEL_OK);
        std::ifstream in(c.SettingsFile(), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ExpectProviderGivenBack();
    ASSERT_FALSE(whole.empty());
    uint64_t points = 0;
    uint64_t failures = 0;
    for (uint64_t n = 1; n < 10000; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        bool reached = false;
        {
            Case c;
            ConnectedScene(c);
            ASSERT_EQ(Pick(c, c.session), RUXEL_OK);
            std::ofstream(c.SettingsFile(), std::ios::binary) << "[Old]\r\nKey=1\r\n";
            const int32_t status = ruxel::oom::CallFailingAt(
                n, [&] { return ruxelSaveWAB(0, c.book); }, reached);
            std::ifstream in(c.SettingsFile(), std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
            // A failure is reported and leaves the old file; success writes it whole.
            if (status == RUXEL_OK) {
                EXPECT_EQ(now, "[Old]\r\nKey=1\r\n" + whole);
            } else {
                ++failures;
                EXPECT_EQ(status, RUXEL_E_FILE_WRITE);
                EXPECT_EQ(now, "[Old]\r\nKey=1\r\n");
            }
        }
        ExpectProviderGivenBack();
        if (!reached) {
            points = n - 1;
            break;
        }
    }
    EXPECT_GT(points, 0u);
    EXPECT_GT(failures, 0u);
    ruxel::oom::WalkResult result;
    result.points = points;
    result.failures = failures;
    result.absorbed = points - failures;
    ruxel::oom::RecordWalk("keep the select-dial list", result);
}

}  // namespace
