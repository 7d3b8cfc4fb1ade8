// Where the provider finds the user's card directories: its variable, its
// settings file, khard's and vdirsyncer's configurations, the default; and
// the configuration files read only as the user's own.
#include "directory_discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "providers/vcard_dir_harness.h"

namespace {

using vcardtest::TempDir;

// Stands in for the process environment: a test fills the map and the home path, and the discovery
// calls read both back through the ConfigEnvironment interface. Both members are public so that
// one test can change a variable between calls and compare the results.
class FakeEnv : public vcarddir::ConfigEnvironment {
 public:
    std::map<std::string, std::string> vars;
    std::string home = "/home/u";
    std::string Get(const char* name) const override {
        const auto found = vars.find(name);
        // An unset variable reads as an empty string, so callers cannot tell unset from set but
        // empty.
        return found == vars.end() ? "" : found->second;
    }
    std::string Home() const override { return home; }
};

TEST(DirectoryDiscovery, TheDirectoriesComeFromTheVariableTheFileOrTheDefault) {
    TempDir config;
    FakeEnv env;
    // The temporary directory holds no files yet, so the first three expectations reach the
    // default.
    env.vars["XDG_CONFIG_HOME"] = config.path();
    EXPECT_EQ(vcarddir::ConfiguredRoots(env),
              (std::vector<std::string>{"/home/u/.local/share/contacts"}));
    env.vars["XDG_DATA_HOME"] = "/data";
    EXPECT_EQ(vcarddir::ConfiguredRoots(env), (std::vector<std::string>{"/data/contacts"}));
    env.vars["XDG_DATA_HOME"] = "relative/data";  // not absolute: not used
    EXPECT_EQ(vcarddir::ConfiguredRoots(env),
              (std::vector<std::string>{"/home/u/.local/share/contacts"}));

    // The comment and the blank line are skipped, "~" becomes /home/u, the trailing slash goes,
    // and the relative line yields no root.
    config.Write("ruxelab/vcard-dir.conf",
                 "# my books\n\n/srv/cards/\n~/sync/contacts\nrelative\n");
    EXPECT_EQ(vcarddir::ConfiguredRoots(env),
              (std::vector<std::string>{"/srv/cards", "/home/u/sync/contacts"}));

    // The settings file is still in place, so this also shows that the variable wins over it. The
    // value splits into /a, ~/b, an empty part, rel and /c/; the empty and relative parts yield no
    // root, which leaves three.
    env.vars["RUXELAB_VCARD_DIRS"] = "/a:~/b::rel:/c/";
    EXPECT_EQ(vcarddir::ConfiguredRoots(env), (std::vector<std::string>{"/a", "/home/u/b", "/c"}));
    // A relative directory is configured but cannot be used: the list fails.
    env.vars["RUXELAB_VCARD_DIRS"] = config.path() + ":rel";
    const auto failure = vcarddir::CheckDirectories(vcarddir::DiscoverDirectories(env));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, "rel");
    EXPECT_EQ(failure->error, EINVAL);

    // Without XDG_CONFIG_HOME the file is looked for under ~/.config.
    FakeEnv plain;
    // Home moves inside the temporary directory so that the test can create a real file under its
    // .config.
    plain.home = config.path() + "/home";
    config.Write("home/.config/ruxelab/vcard-dir.conf", "/from/home/config\n");
    EXPECT_EQ(vcarddir::ConfiguredRoots(plain), (std::vector<std::string>{"/from/home/config"}));
}

// The paths of a list as "source path origin" lines.
std::vector<std::string> Described(const vcarddir::DirectoryList& list) {
    std::vector<std::string> out;
    for (const vcarddir::CardDirectory& d : list.directories) {
        // An entry with an empty path gives two spaces in a row, as the expected [[other]] line
        // has.
        out.push_back(std::string(vcarddir::SourceName(d.source)) + " " + d.path + " " + d.origin);
    }
    return out;
}

TEST(DirectoryDiscovery, KhardsBooksAndVdirsyncersStoragesComeBeforeTheDefault) {
    TempDir config;
    FakeEnv env;
    env.vars["XDG_CONFIG_HOME"] = config.path();
    env.vars["BOOKS"] = "/srv/books";
    // The path under [contact table] lies outside [addressbooks], so it must not turn up as a
    // book.
    const std::string khard = config.Write("khard/khard.conf", R"(# khard
[general]
editor = vim
[addressbooks]
  [[family]]
  path = ~/.contacts/family/
  [[work]]
  path = "$BOOKS/work"   # quoted
  [[club]]
  path = ${BOOKS}/club # inline comment
  [[other]]
  path = $UNSET_VARIABLE/x
[contact table]
path = /not/a/book
)");
    // Just contacts_local qualifies: calendar_local has the .ics extension and contacts_remote is
    // not of type filesystem.
    const std::string vdirsyncer = config.Write("vdirsyncer/config", R"([general]
status_path = "~/.vdirsyncer/status/"

[pair contacts]
a = "contacts_local"
b = "contacts_remote"
collections = ["from a", "from b"]

[storage contacts_local]
type = "filesystem"
path = "~/.contacts/"
fileext = ".vcf"

[storage calendar_local]
type = "filesystem"
path = "~/.calendars/"
fileext = ".ics"

[storage contacts_remote]
type = "carddav"
url = "https://dav.example/"
path = "/remote"
fileext = ".vcf"
)");
    const vcarddir::DirectoryList list = vcarddir::DiscoverDirectories(env);
    // ~/.contacts/family lies in vdirsyncer's ~/.contacts: read once, as its
    // collection.
    EXPECT_EQ(Described(list),
              (std::vector<std::string>{
                  "khard /srv/books/work " + khard + " [[work]]",
                  "khard /srv/books/club " + khard + " [[club]]", "khard  " + khard + " [[other]]",
                  "vdirsyncer /home/u/.contacts " + vdirsyncer + " [storage contacts_local]"}));
    // Index 2 is [[other]], since [[family]] is not listed separately. Its path is empty because
    // the variable is unset, but the text from the file is kept.
    EXPECT_EQ(list.directories[2].written, "$UNSET_VARIABLE/x");

    // The provider's own settings file comes first.
    config.Write("ruxelab/vcard-dir.conf", "/mine\n");
    // The settings file replaces the khard and vdirsyncer results instead of adding to them.
    EXPECT_EQ(vcarddir::ConfiguredRoots(env), (std::vector<std::string>{"/mine"}));
    // KHARD_CONFIG names khard's file; vdirsyncer's storages still count.
    config.Write("ruxelab/vcard-dir.conf", "# none\n");
    // A settings file with just a comment names no directory, so the search goes on to the other
    // sources. The earlier khard/khard.conf still exists, yet its books no longer appear.
    env.vars["KHARD_CONFIG"] = config.Write("elsewhere.conf", "[addressbooks]\n[[a]]\npath=/a\n");
    EXPECT_EQ(vcarddir::ConfiguredRoots(env),
              (std::vector<std::string>{"/a", "/home/u/.contacts"}));
}

TEST(DirectoryDiscovery, ConfigurationFilesAreReadOnlyAsTheUsersOwn) {
    TempDir config;
    FakeEnv env;
    env.vars["XDG_CONFIG_HOME"] = config.path();
    const std::string target = config.Write("real.conf", "[addressbooks]\n[[a]]\npath=/a\n");
    const std::string khard = config.path() + "/khard/khard.conf";

    // The user's own link is followed.
    config.Write("khard/.keep", "");
    ASSERT_EQ(symlink(target.c_str(), khard.c_str()), 0);
    EXPECT_EQ(vcarddir::ConfiguredRoots(env), (std::vector<std::string>{"/a"}));

    struct Case {
        const char* what;
        int error;
    };
    std::vector<Case> cases = {{"fifo", ENODEV}, {"directory", EISDIR}, {"large", EFBIG}};
    // Giving a link to another user takes root privileges, so other users skip this case.
    if (geteuid() == 0) cases.push_back({"foreign link", EPERM});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous pass left: unlink removes a link, fifo or file, rmdir a
        // directory. The call that does not apply fails harmlessly, and real.conf survives because
        // unlink removes the link itself.
        unlink(khard.c_str());
        rmdir(khard.c_str());
        const std::string what = c.what;
        if (what == "fifo") {
            // Nothing ever writes to this fifo, so a plain blocking open for reading would hang
            // the test.
            ASSERT_EQ(mkfifo(khard.c_str(), 0600), 0);
        } else if (what == "directory") {
            ASSERT_EQ(mkdir(khard.c_str(), 0700), 0);
        } else if (what == "large") {
            // The size is 15 + 1048576 = 1048591 bytes, just over 1 MiB. The filler is one long
            // comment line, so the size is what the error is about.
            config.Write("khard/khard.conf", "[addressbooks]\n" + std::string(1024 * 1024, '#'));
        } else {
            ASSERT_EQ(symlink(target.c_str(), khard.c_str()), 0);
            // lchown changes the link and not its target, so the link's owner alone must cause
            // EPERM.
            ASSERT_EQ(lchown(khard.c_str(), 65534, 65534), 0);
        }
        const vcarddir::DirectoryList list = vcarddir::DiscoverDirectories(env);
        // A rejected file does not fall back to the default directory; the list stays empty and
        // carries the failure.
        EXPECT_TRUE(list.directories.empty());
        const auto failure = vcarddir::CheckDirectories(list);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, khard);
        EXPECT_EQ(failure->error, c.error);
        EXPECT_NE(failure->reason.find(khard), std::string::npos) << failure->reason;
    }
}

}  // namespace
