#include "vdirsyncer_config.h"

#include <optional>
#include <string>

#include "config_text.h"

namespace vcarddir {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A JSON string value ("..." with its escapes); nullopt for any other
// value. \u escapes outside ASCII are kept as written.
std::optional<std::string> JsonString(std::string_view raw) {
    const std::string value = TrimmedText(raw);
    if (value.size() < 2 || value[0] != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') return out;
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const char e = value[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                const int high = i + 4 < value.size() && value.compare(i + 1, 2, "00") == 0
                                     ? HexDigit(value[i + 3])
                                     : -1;
                const int low = high >= 0 ? HexDigit(value[i + 4]) : -1;
                if (low >= 0) {
                    out += static_cast<char>(high * 16 + low);
                    i += 4;
                } else {
                    out += "\\u";
                }
                break;
            }
            default:
                out += e;  // \" \\ \/
        }
    }
    return std::nullopt;  // no closing quote
}

struct Storage {
    std::string name;
    std::optional<std::string> type, path, fileext;
};

void Finish(const std::optional<Storage>& storage, std::vector<NamedPath>& out) {
    if (!storage || !storage->path || storage->type != "filesystem" || !storage->fileext) return;
    std::string ext = *storage->fileext;
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (ext != ".vcf" && ext != ".vcard") return;
    out.push_back({storage->name, *storage->path});
}

}  // namespace

std::vector<NamedPath> VdirsyncerCardStorages(std::string_view configText) {
    std::vector<NamedPath> out;
    std::optional<Storage> storage;
    ForEachConfigLine(configText, [&](std::string_view line) {
        if (line[0] == '[') {
            Finish(storage, out);
            storage.reset();
            const std::size_t close = line.find(']');
            const std::string header = TrimmedText(line.substr(1, close - 1));
            if (header.rfind("storage ", 0) == 0) {
                storage = Storage{TrimmedText(std::string_view(header).substr(8)), {}, {}, {}};
            }
            return;
        }
        if (!storage) return;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        const std::string key = TrimmedText(line.substr(0, equals));
        const std::optional<std::string> value = JsonString(line.substr(equals + 1));
        if (key == "type") storage->type = value;
        if (key == "path") storage->path = value;
        if (key == "fileext") storage->fileext = value;
    });
    Finish(storage, out);
    return out;
}

}  // namespace vcarddir
