/*
 * Builds the list of card directories from the environment and configuration files, and tests it.
 * DiscoverDirectories tries the sources by rank and hands each written path to a Collector, which
 * makes it absolute through UsablePath and appends it to the shared DirectoryList. That list also
 * carries an error: a file that ReadConfig cannot read sets it, which stops the later sources and
 * empties the directories. Unusable paths stay listed with an empty path so that CheckDirectories
 * can name them, while ConfiguredRoots leaves them out.
 */
#include "directory_discovery.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "bounded_file.h"
#include "config_text.h"
#include "khard_config.h"
#include "vdirsyncer_config.h"

namespace vcarddir {

namespace {

constexpr std::size_t kMaxConfigBytes = 1024u * 1024u;

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// $NAME and ${NAME} replaced by the variable's value, as Python's
// os.path.expandvars does: an unset (or empty) variable stays as written.
std::string ExpandVariables(std::string_view text, const ConfigEnvironment& env) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        const bool braced = i + 1 < text.size() && text[i + 1] == '{';
        std::size_t start = i + (braced ? 2 : 1), end = start;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        // Without a name after the "$", or without the closing brace, the "$" is copied as plain
        // text and the scan resumes right behind it.
        if (end == start || (braced && (end == text.size() || text[end] != '}'))) {
            out += text[i++];
            continue;
        }
        const std::string name(text.substr(start, end - start));
        const std::size_t after = end + (braced ? 1 : 0);
        const std::string value = env.Get(name.c_str());
        if (value.empty()) {
            out.append(text.substr(i, after - i));
        } else {
            out += value;
        }
        // The scan goes on behind the variable, so a "$" inside an inserted value is not expanded
        // again.
        i = after;
    }
    return out;
}

// Reads a configuration file; false when it is missing. A file that is
// there but cannot be read is noted in the list.
bool ReadConfig(const std::string& path, std::string& text, DirectoryList& list) {
    const ruxelfiles::ReadResult read =
        ruxelfiles::ReadBoundedFile(path, kMaxConfigBytes, ruxelfiles::LinkRule::kOwnLinks, text);
    if (read.status == ruxelfiles::ReadStatus::kOk) return true;
    // A missing file is normal and lets the next source be tried. Any other status is recorded, so
    // that DiscoverDirectories gives up instead of quietly falling back on a lower source.
    if (read.status != ruxelfiles::ReadStatus::kMissing) {
        list.unreadableFile = path;
        list.error = read.error;
    }
    return false;
}

// Appends to the caller's list and holds references to it and to the environment, so both must
// outlive the collector. The home directory is looked up once, on construction.
class Collector {
 public:
    Collector(const ConfigEnvironment& env, DirectoryList& list)
        : env_(env), list_(list), home_(env.Home()) {}

    const std::string& home() const { return home_; }

    void Add(std::string_view written, DirectorySource source, const std::string& origin) {
        const std::string text = TrimmedText(written);
        // Blank entries add nothing, so "/a::/b" in the variable gives two directories.
        if (text.empty()) return;
        // An unusable path is added as well, with its path empty and the written text kept for the
        // failure message.
        list_.directories.push_back({UsablePath(text, home_), text, source, origin});
    }

    // The configuration directory: $XDG_CONFIG_HOME, else ~/.config.
    std::string ConfigHome() const {
        // A relative XDG_CONFIG_HOME is not usable and counts as unset. Without a usable home
        // either, the result is empty and DiscoverDirectories skips all configuration files.
        std::string dir = UsablePath(env_.Get("XDG_CONFIG_HOME"), home_);
        if (dir.empty() && !home_.empty()) dir = UsablePath("~/.config", home_);
        return dir;
    }

 private:
    const ConfigEnvironment& env_;
    DirectoryList& list_;
    std::string home_;
};

void FromVariable(const std::string& value, Collector& add) {
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t colon = value.find(':', start);
        if (colon == std::string::npos) colon = value.size();
        add.Add(std::string_view(value).substr(start, colon - start), DirectorySource::kVariable,
                "RUXELAB_VCARD_DIRS");
        start = colon + 1;
    }
}

void FromSettingsFile(const std::string& path, Collector& add, DirectoryList& list) {
    std::string text;
    if (!ReadConfig(path, text, list)) return;
    ForEachConfigLine(
        text, [&](std::string_view line) { add.Add(line, DirectorySource::kSettingsFile, path); });
}

void FromKhard(const std::string& path, const ConfigEnvironment& env, Collector& add,
               DirectoryList& list) {
    std::string text;
    if (!ReadConfig(path, text, list)) return;
    for (const NamedPath& book : KhardBookPaths(text)) {
        // khard expands the variables, then "~".
        add.Add(ExpandVariables(book.path, env), DirectorySource::kKhard,
                path + " [[" + book.name + "]]");
    }
}

void FromVdirsyncer(const std::string& path, Collector& add, DirectoryList& list) {
    std::string text;
    if (!ReadConfig(path, text, list)) return;
    for (const NamedPath& storage : VdirsyncerCardStorages(text)) {
        add.Add(storage.path, DirectorySource::kVdirsyncer,
                path + " [storage " + storage.name + "]");
    }
}

// Each directory once; one that lies directly in another listed directory
// is read as that one's collection.
void DropRepeats(std::vector<CardDirectory>& dirs) {
    std::vector<CardDirectory> kept;
    for (const CardDirectory& d : dirs) {
        // Only the direct parent counts: with /a listed, /a/b is left out, but /a by itself does
        // not remove /a/b/c. The search covers the whole input, so a parent listed later counts
        // too. Entries with an empty path are kept, each for its own failure message.
        const bool inOther =
            !d.path.empty() && std::any_of(dirs.begin(), dirs.end(), [&](const CardDirectory& o) {
                // The root's parent comes out as "/" again, so without the test for equal paths
                // "/" would remove itself.
                if (o.path.empty() || o.path == d.path) return false;
                // For "/x" the last slash is at 0, and the parent is then "/" rather than an empty
                // text.
                const std::size_t slash = d.path.rfind('/');
                return slash != std::string::npos &&
                       d.path.substr(0, slash == 0 ? 1 : slash) == o.path;
            });
        // Compared with the entries kept so far, so the first of several equal paths stays, with
        // its source and origin.
        const bool repeat = !d.path.empty() &&
                            std::any_of(kept.begin(), kept.end(),
                                        [&](const CardDirectory& k) { return k.path == d.path; });
        if (!inOther && !repeat) kept.push_back(d);
    }
    dirs = std::move(kept);
}

}  // namespace

std::string ConfigEnvironment::Get(const char* name) const {
    const char* value = secure_getenv(name);
    return value != nullptr ? value : "";
}

// Reads HOME through Get, so a subclass that overrides Get changes this too. The result is empty
// when the password database gives no directory either.
std::string ConfigEnvironment::Home() const {
    std::string home = Get("HOME");
    if (!home.empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry; only found tells the two cases apart.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        home = found->pw_dir;
    }
    return home;
}

const char* SourceName(DirectorySource source) {
    switch (source) {
        case DirectorySource::kVariable:
            return "RUXELAB_VCARD_DIRS";
        case DirectorySource::kSettingsFile:
            return "vcard-dir.conf";
        case DirectorySource::kKhard:
            return "khard";
        case DirectorySource::kVdirsyncer:
            return "vdirsyncer";
        case DirectorySource::kDefault:
            break;
    }
    return "default";
}

std::string UsablePath(std::string_view path, const std::string& home) {
    std::string p = TrimmedText(path);
    // open takes a C string and would stop at a NUL, reaching another directory than the one
    // listed.
    if (p.find('\0') != std::string::npos) return {};
    // With the home /home/u, "~/cards" becomes /home/u/cards. "~name" is not expanded and fails
    // the test for a leading slash below.
    if (p == "~" || p.rfind("~/", 0) == 0) {
        if (home.empty() || home[0] != '/') return {};
        p = home + p.substr(1);
    }
    // A relative path would depend on the process's current directory, so it is refused. Trailing
    // slashes are then cut, except for "/" itself, so that DropRepeats can compare paths as text.
    if (p.empty() || p[0] != '/') return {};
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

DirectoryList DiscoverDirectories(const ConfigEnvironment& env) {
    DirectoryList list;
    Collector add(env, list);
    const std::string variable = env.Get("RUXELAB_VCARD_DIRS");
    if (!variable.empty()) {
        FromVariable(variable, add);
        // A variable holding only blanks and colons names nothing, and the search goes on as if it
        // were unset.
        if (!list.directories.empty()) return list;
    }
    const std::string configHome = add.ConfigHome();
    if (!configHome.empty()) {
        FromSettingsFile(configHome + "/ruxelab/vcard-dir.conf", add, list);
        // khard is asked only when the settings file named no directory and was not unreadable.
        if (list.error == 0 && list.directories.empty()) {
            const std::string khardFile = UsablePath(env.Get("KHARD_CONFIG"), add.home());
            FromKhard(khardFile.empty() ? configHome + "/khard/khard.conf" : khardFile, env, add,
                      list);
        }
        // A khard entry in front means that the settings file gave none, so vdirsyncer's storages
        // join khard's books; entries of the settings file keep them out.
        if (list.error == 0 && (list.directories.empty() ||
                                list.directories.front().source == DirectorySource::kKhard)) {
            FromVdirsyncer(configHome + "/vdirsyncer/config", add, list);
        }
    }
    if (list.error != 0) {
        // Directories found before the failure are dropped, so that no partial list passes for the
        // whole one.
        list.directories.clear();
        return list;
    }
    if (list.directories.empty()) {
        const std::string dataHome = UsablePath(env.Get("XDG_DATA_HOME"), add.home());
        if (!dataHome.empty()) {
            list.directories.push_back({dataHome + "/contacts", "$XDG_DATA_HOME/contacts",
                                        DirectorySource::kDefault, "XDG_DATA_HOME"});
        } else {
            // Without a usable home this adds an entry with an empty path, which CheckDirectories
            // reports with EINVAL.
            add.Add("~/.local/share/contacts", DirectorySource::kDefault, "default");
        }
    }
    DropRepeats(list.directories);
    return list;
}

std::vector<std::string> ConfiguredRoots(const ConfigEnvironment& env) {
    std::vector<std::string> roots;
    for (const CardDirectory& d : DiscoverDirectories(env).directories) {
        if (!d.path.empty()) roots.push_back(d.path);
    }
    return roots;
}

// Reports the first failure in list order. An unreadable configuration file comes first, since the
// directories are then empty and would pass the loop without complaint.
std::optional<DirectoryFailure> CheckDirectories(const DirectoryList& list) {
    if (list.error != 0) {
        return DirectoryFailure{list.unreadableFile, list.error,
                                "the configuration file " + list.unreadableFile +
                                    " cannot be read: " + strerror(list.error)};
    }
    for (const CardDirectory& d : list.directories) {
        if (d.path.empty()) {
            return DirectoryFailure{
                d.written, EINVAL,
                "the directory " + d.written + " (" + d.origin + ") is not an absolute path"};
        }
        // Opening tests existence, kind and read permission in one step: O_DIRECTORY makes
        // anything but a directory fail.
        const int fd = open(d.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
            continue;
        }
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        if (d.source == DirectorySource::kDefault && error == ENOENT) continue;
        return DirectoryFailure{
            d.path, error,
            "the directory " + d.path + " (" + d.origin + ") cannot be read: " + strerror(error)};
    }
    return std::nullopt;
}

}  // namespace vcarddir
