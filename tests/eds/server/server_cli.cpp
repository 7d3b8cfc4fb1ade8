// Runs inside eds_server_test.sh, against a real Evolution Data Server that
// seed_contacts has filled: the ruxelab program imports the desktop's
// address books into a book file through the built plug-in, and the book it
// lists holds every view of every person with the numbers and addresses of
// the provider's mapping. With the address-book factory stopped the import
// fails with one line and leaves the book file as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "server/stopped_process.h"
#include "support/env_scope.h"

namespace {

using ruxel::test::CliRun;
using ruxel::test::ReadWholeFile;
using ruxel::test::RunCli;

const char kJoerg[] = "J\xC3\xB6rg \xC3\x84rmel";

// A scratch directory for the book and the program's temporary directory
// (TMPDIR), removed with the object. The environment the program sees is
// set here: the C locale (the book's text is UTF-8 there), and a provider
// setting of the user's own that names no plug-in, which the program must
// neither use nor change.
class Scratch {
 public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ruxelab-eds-cli-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        std::filesystem::create_directory(tmp());
        std::filesystem::create_directory(config());
        std::ofstream(setting()) << "/nonexistent/libnothing.so\n";
        env_.Set("LC_ALL", std::string("C"));
        env_.Set("TMPDIR", tmp());
        env_.Set("RUXELAB_CONFIG_DIR", config());
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& dir() const { return dir_; }
    std::string book() const { return dir_ + "/book.txt"; }
    std::string tmp() const { return dir_ + "/tmp"; }
    std::string config() const { return dir_ + "/config"; }
    std::string setting() const { return config() + "/wabpath.cfg"; }

    CliRun Run(const std::vector<std::string>& args) const { return RunCli(args, dir_); }
    CliRun Import() const {
        return Run({"import", book(), "--from", "desktop", "--plugin", RUXELAB_EDS_PROVIDER});
    }
    // A book of one address and one group, made by the program itself.
    void MakeBook() const {
        const CliRun add = Run({"add", book(), "--name", "Ada Local", "--fax", "+1 555 0000"});
        ASSERT_EQ(add.exitCode, 0) << add.err;
        const CliRun group = Run({"group", "add", book(), "Locals", "0"});
        ASSERT_EQ(group.exitCode, 0) << group.err;
    }

 private:
    std::string dir_;
    ruxel::test::EnvScope env_;
};

nlohmann::json ListBook(const Scratch& scratch) {
    const CliRun list = scratch.Run({"list", scratch.book(), "--json"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    return nlohmann::json::parse(list.out, nullptr, false);
}

// What a listed address says about where it sends.
struct Entry {
    std::string name;
    std::string mode;
    std::string fax;
    std::string email;
    std::string device;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.name << ", " << e.mode << ", fax " << e.fax << ", email " << e.email
              << ", device " << e.device << "}";
}

std::vector<Entry> Entries(const nlohmann::json& listing) {
    std::vector<Entry> entries;
    for (const nlohmann::json& a : listing.at("addresses")) {
        entries.push_back(
            {a.at("name"), a.at("send_mode_name"), a.at("fax"), a.at("email"), a.at("device")});
    }
    return entries;
}

std::vector<std::pair<std::string, std::vector<int>>> Groups(const nlohmann::json& listing) {
    std::vector<std::pair<std::string, std::vector<int>>> groups;
    for (const nlohmann::json& g : listing.at("groups")) {
        groups.emplace_back(g.at("name"), g.at("members").get<std::vector<int>>());
    }
    return groups;
}

// The import lands after what the book held: each person gives an address
// for its business fax, its home fax and its e-mail (or device) address;
// each contact list a group for each kind of view, its members renumbered
// to their new positions.
TEST(ServerCli, ImportAddsEveryViewAfterTheBookWithTheMappedNumbers) {
    Scratch scratch;
    ASSERT_FALSE(scratch.dir().empty());
    scratch.MakeBook();
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const CliRun run = scratch.Import();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "imported 9 addresses and 7 groups from the desktop address book into " +
                           scratch.book() + ", passed over 0\n");

    const nlohmann::json listing = ListBook(scratch);
    ASSERT_FALSE(listing.is_discarded());
    const std::string joerg = kJoerg;
    const std::string bo = "bo@faxgate.example(FAX#+46 31 700 10 01)";
    EXPECT_EQ(Entries(listing),
              (std::vector<Entry>{
                  {"Ada Local", "fax", "+1 555 0000", "", ""},
                  // A fax gateway address is the device address.
                  {"Bo Berg", "fax", "+46 31 700 10 02", "", bo},
                  {"Bo Berg", "device", "+46 31 700 10 02", "", bo},
                  // Only an "other" fax: it serves as the business fax.
                  {"Carl Cole", "fax", "+1 212 555 0199", "", ""},
                  // A labelled work fax of a synchronised account.
                  {"Dana Dahl", "fax", "+44 20 7946 0101", "dana@dahl.example", ""},
                  {"Dana Dahl", "email", "+44 20 7946 0101", "dana@dahl.example", ""},
                  {joerg, "fax", "+49 40 555 0101", "joerg@aermel.example", ""},
                  {joerg, "home-fax", "+49 40 555 0202", "joerg@aermel.example", ""},
                  {joerg, "email", "+49 40 555 0101", "joerg@aermel.example", ""},
                  // The second enabled book follows the system address book.
                  {"Erik Extra", "fax", "+45 33 12 34 56", "", ""},
              }));
    // The home-fax view has the home address, the others the work address.
    const nlohmann::json& addresses = listing.at("addresses");
    ASSERT_EQ(addresses.size(), 10u);
    EXPECT_EQ(addresses[6].at("company"), "\xC3\x84rmel & S\xC3\xB6hne");
    EXPECT_EQ(addresses[6].at("street"), "Speicherstadt 5");
    EXPECT_EQ(addresses[7].at("street"), "Elbchaussee 9");
    EXPECT_EQ(addresses[7].at("send_mode"), 257);
    EXPECT_EQ(addresses[4].at("home_phone"), "+44 20 7946 0200");

    using Members = std::vector<int>;
    EXPECT_EQ(Groups(listing), (std::vector<std::pair<std::string, Members>>{
                                   {"Locals", {0}},
                                   {"Everyone", {3, 4, 1}},
                                   {"Everyone", {5, 2}},
                                   {"Partners", {4}},
                                   {"Partners", {5}},
                                   {"Team", {6, 1}},
                                   {"Team", {7}},
                                   {"Team", {8, 2}},
                               }));

    // The private configuration directory is gone, the user's setting is
    // as it was.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.tmp()));
    EXPECT_EQ(ReadWholeFile(scratch.setting()), "/nonexistent/libnothing.so\n");
}

// Run by eds_server_test.sh with the factory's process id and a time limit
// of 2 s for each wait for the server. A server that does not answer is no
// empty address book: the command fails within the limit with exit code 1
// and one line, and the book file keeps its bytes, its mode (the library's
// shared 0660, which every load of a book gives it) and its time.
TEST(StoppedServerCli, ImportFailsWithOneLineAndLeavesTheBookAsItWas) {
    const pid_t factory = edstest::FactoryPid();
    ASSERT_GT(factory, 0) << "RUXELAB_TEST_EDS_FACTORY_PID names no process";
    Scratch scratch;
    ASSERT_FALSE(scratch.dir().empty());
    scratch.MakeBook();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const std::string bytes = ReadWholeFile(scratch.book());
    struct stat before {};
    ASSERT_EQ(stat(scratch.book().c_str(), &before), 0);

    CliRun run;
    const auto start = std::chrono::steady_clock::now();
    {
        edstest::StoppedProcess stopped(factory);
        ASSERT_TRUE(stopped.stopped());
        run = scratch.Import();
    }
    // Connecting (the registry answers) and one wait for the books.
    EXPECT_LT(edstest::SecondsSince(start), 2 * 2 + 8);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    const std::string head = "ruxelab: cannot load the desktop address book: ";
    EXPECT_EQ(run.err.substr(0, head.size()), head) << run.err;
    EXPECT_NE(run.err.find("(RUXEL_E_WAB_OPEN -11102)\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;

    struct stat after {};
    ASSERT_EQ(stat(scratch.book().c_str(), &after), 0);
    EXPECT_EQ(ReadWholeFile(scratch.book()), bytes);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Nothing left beside it, and no private configuration directory.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"book.txt", "config", "tmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.tmp()));
}

}  // namespace
