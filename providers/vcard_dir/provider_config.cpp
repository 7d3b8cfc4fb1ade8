#include "provider_config.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "bounded_file.h"

namespace vcarddir {

namespace {

constexpr std::size_t kMaxConfigBytes = 1024u * 1024u;

std::string Trimmed(std::string_view text) {
    // The carriage return is blank too, which lets a file with CRLF line ends work.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

void AddRoot(std::vector<std::string>& roots, std::string_view path, const std::string& home) {
    const std::string usable = UsablePath(path, home);
    if (!usable.empty()) roots.push_back(usable);
}

}  // namespace

std::string ConfigEnvironment::Get(const char* name) const {
    const char* value = secure_getenv(name);
    return value != nullptr ? value : "";
}

std::string ConfigEnvironment::Home() const {
    std::string home = Get("HOME");
    if (!home.empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A return of 0 with found still null means the user has no entry. The strings of the entry
    // lie in buffer, so the path is copied out before it goes.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        home = found->pw_dir;
    }
    return home;
}

std::string UsablePath(std::string_view path, const std::string& home) {
    std::string p = Trimmed(path);
    if (p.rfind("~/", 0) == 0) {
        if (home.empty() || home[0] != '/') return {};
        // Dropping only the "~" keeps the slash: with home "/home/u", "~/x" becomes "/home/u/x".
        p = home + p.substr(1);
    }
    // This also refuses "~" alone and "~name/x". Trailing slashes are then removed, except that
    // "/" stays.
    if (p.empty() || p[0] != '/') return {};
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::vector<std::string> ConfiguredRoots(const ConfigEnvironment& env) {
    std::vector<std::string> roots;
    const std::string home = env.Home();
    const std::string list = env.Get("RUXELAB_VCARD_DIRS");
    if (!list.empty()) {
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t colon = list.find(':', start);
            if (colon == std::string::npos) colon = list.size();
            AddRoot(roots, std::string_view(list).substr(start, colon - start), home);
            start = colon + 1;
        }
        return roots;
    }

    std::string configHome = UsablePath(env.Get("XDG_CONFIG_HOME"), home);
    if (configHome.empty() && !home.empty()) configHome = UsablePath("~/.config", home);
    if (!configHome.empty()) {
        std::string bytes;
        ruxelfiles::ReadBoundedFile(configHome + "/ruxelab/vcard-dir.conf", kMaxConfigBytes,
                                    ruxelfiles::LinkRule::kOwnLinks, bytes);
        std::istringstream file(bytes);
        std::string line;
        bool found = false;
        while (std::getline(file, line)) {
            const std::string text = Trimmed(line);
            if (text.empty() || text[0] == '#') continue;
            found = true;
            AddRoot(roots, text, home);
        }
        if (found) return roots;
    }

    const std::string dataHome = UsablePath(env.Get("XDG_DATA_HOME"), home);
    if (!dataHome.empty()) {
        roots.push_back(dataHome + "/contacts");
    } else {
        AddRoot(roots, "~/.local/share/contacts", home);
    }
    return roots;
}

}  // namespace vcarddir
