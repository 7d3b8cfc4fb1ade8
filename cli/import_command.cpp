// import: fills a book from a whole contacts source through the library's
// provider interface. A book the provider fills is read-only, so the
// addresses and groups are copied into the target book, which is saved.
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "book_session.h"
#include "commands.h"
#include "directory_discovery.h"
#include "errors.h"
#include "progress_line.h"
#include "provider_session.h"
#include "records.h"
#include "visible_text.h"

#ifndef RUXELAB_PLUGIN_DIR
#define RUXELAB_PLUGIN_DIR "/usr/local/lib/ruxelab"
#endif

namespace ruxcli {

namespace {

struct Source {
    std::string_view name;    // the value of --from
    std::string_view plugin;  // the plug-in's file in the plug-in directory
    std::string_view words;   // for the messages
};

constexpr Source kSources[] = {
    {"vcard-dir", "libruxelab-vcard-dir.so", "the vCard directories"},
    {"desktop", "libruxelab-eds.so", "the desktop address book"},
};

const Source& ParseSource(const std::optional<std::string>& text) {
    if (!text) throw UsageError("import needs --from vcard-dir or --from desktop");
    for (const Source& source : kSources) {
        if (source.name == *text) return source;
    }
    throw UsageError("--from must be vcard-dir or desktop, not \"" + *text + "\"");
}

// The directories given, made absolute and checked, joined by ":" for the
// provider's RUXELAB_VCARD_DIRS.
std::string DirectoryList(const std::vector<std::string>& dirs) {
    std::string list;
    for (const std::string& dir : dirs) {
        struct stat info {};
        if (stat(dir.c_str(), &info) != 0) throw CommandError("cannot read", 0, errno, dir);
        if (!S_ISDIR(info.st_mode)) throw CommandError("cannot read", 0, ENOTDIR, dir);
        std::error_code ec;
        const std::string absolute = std::filesystem::absolute(dir, ec).lexically_normal();
        if (ec || absolute.find(':') != std::string::npos) {
            throw CommandError("cannot be given to the provider (a \":\" in its path)", 0, 0, dir);
        }
        list += (list.empty() ? "" : ":") + absolute;
    }
    return list;
}

}  // namespace

int RunImport(const Arguments& args, std::ostream& out) {
    const std::vector<std::string>& words = args.Positionals();
    const std::string& path = words[0];
    const Source& source = ParseSource(args.Value("from"));
    const std::vector<std::string> dirs(words.begin() + 1, words.end());
    if (!dirs.empty() && source.name != "vcard-dir") {
        throw UsageError("directories are given only with --from vcard-dir");
    }
    const std::string plugin = args.Value("plugin").value_or(std::string(RUXELAB_PLUGIN_DIR) + "/" +
                                                             std::string(source.plugin));

    // The provider reads the directories given instead of its own list (the
    // variable lives as long as this process).
    if (!dirs.empty()) setenv("RUXELAB_VCARD_DIRS", DirectoryList(dirs).c_str(), 1);
    ProviderSession provider(plugin);
    // Without directories it reads those it finds; say first why it could
    // not, in the words of its own check.
    if (dirs.empty() && source.name == "vcard-dir") {
        if (const auto failure = vcarddir::CheckDirectories(vcarddir::DiscoverDirectories())) {
            throw CommandError("cannot import: " + failure->reason);
        }
    }
    // An existing book is read (a file that is not a book refused) before
    // the source loads; a missing one is made only once the source is
    // loaded, so that a failed import leaves no file behind.
    BookSession target;
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    if (existed) target.Load(path, false);
    BookSession loaded;
    ProgressLine loading("loading " + std::string(source.words));
    const int32_t status = provider.Load(loaded.Handle());
    loading.Stop();
    // Entries that found no memory are passed over with a failure status;
    // what was loaded is still copied.
    if (status != RUXEL_OK && loaded.AddressCount() == 0 && loaded.GroupCount() == 0) {
        CheckStatus(status, "cannot load " + std::string(source.words));
    }
    if (!existed) target.Load(path, false);
    if (status != RUXEL_OK) {
        out << "some entries of " << source.words
            << " were passed over: " << ruxelStatusName(status) << " (" << status << ")\n";
    }

    const uint32_t offset = target.AddressCount();
    const uint32_t addresses = loaded.AddressCount();
    std::vector<std::string> passed;
    std::vector<int64_t> newIndex(addresses, -1);
    uint32_t copied = 0;
    ProgressLine progress("copying into " + path);
    for (uint32_t i = 0; i < addresses; ++i) {
        AddrData address = loaded.Address(i);
        DropViewSuffix(address.Name, sizeof address.Name);
        const int32_t status = ruxelAddAddrData(target.Handle(), &address);
        if (status != RUXEL_OK) {
            passed.push_back(ShownName(address) + ": " + ruxelStatusName(status));
            continue;
        }
        newIndex[i] = offset + copied++;
        progress.SetCount(copied, "addresses copied");
    }
    uint32_t groups = 0;
    for (uint32_t g = 0; g < loaded.GroupCount(); ++g) {
        GroupData group = loaded.Group(g);
        DropViewSuffix(group.Name, sizeof group.Name);
        uint32_t kept = 0;
        for (uint32_t m = 0; m < group.MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
            const uint32_t member = group.Members[m];
            if (member < addresses && newIndex[member] >= 0) {
                group.Members[kept++] = static_cast<uint32_t>(newIndex[member]);
            }
        }
        group.MemberCount = kept;
        const int32_t status = kept == 0 ? RUXEL_OK : ruxelAddGroupData(target.Handle(), &group);
        if (kept == 0 || status != RUXEL_OK) {
            passed.push_back(
                "group " + Visible(GroupName(group)) + ": " +
                (kept == 0 ? "none of its members was imported" : ruxelStatusName(status)));
            continue;
        }
        ++groups;
    }
    progress.Stop();
    target.Save(path, RUXEL_SAVE_BOOK);

    for (const std::string& p : passed) out << "passed over " << p << "\n";
    out << "imported " << copied << (copied == 1 ? " address" : " addresses") << " and " << groups
        << (groups == 1 ? " group" : " groups") << " from " << source.words << " into "
        << Visible(path) << ", passed over " << passed.size() << "\n";
    return kExitSuccess;
}

}  // namespace ruxcli
