// Fuzzes the settings file reader and writer. The input is a settings file.
// In memory: its parsed text, written and parsed again, is a fixed point and
// reads the same keys; keys set and removed read back so; the streamed
// lookup reads what the whole document reads, and the patch of a file gives
// exactly the file that the document composes after the same writes. On
// disk (for one input in four): the select-dial list read from it, written
// back with a destination and a count, reads back the same, and the rewrite
// leaves every other key alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "settings/ini_changes.h"
#include "settings/ini_document.h"
#include "settings/ini_patch.h"
#include "settings/ini_value_finder.h"
#include "settings/settings_file.h"

namespace {

using ruxel::IniChanges;
using ruxel::IniDocument;
using ruxel::IniPatch;
using ruxel::IniValueFinder;
using ruxel::SettingsFile;
using ruxel::fuzz::Require;
using ruxel::fuzz::Scratch;

// Keys looked up in every file: the library's own, and the names the input
// itself starts with (its first line as a section, its second as a key).
std::vector<std::pair<std::string, std::string>> Probes(std::string_view bytes) {
    std::vector<std::pair<std::string, std::string>> probes = {
        {"DIALLIST", "LIST"}, {"diallist", "num"}, {"1", "NAME"}, {"2", "SEND"}, {"", "x"}};
    std::string section(ruxel::GetField(bytes, '\n', 0));
    std::string key(ruxel::GetField(bytes, '\n', 1));
    if (section.size() > 2 && section.front() == '[') section = section.substr(1);
    if (!section.empty() && section.back() == ']') section.pop_back();
    key = std::string(ruxel::GetField(key, '=', 0));
    probes.emplace_back(section, key);
    return probes;
}

// Files up to this size get the repeated removals (quadratic in the lines).
constexpr std::size_t kMostRepeatedBytes = 2048;

// The lookup fed the file as the file layer hands it out: pieces between
// LFs, without the LF and a CR just before it.
std::optional<std::string> Streamed(std::string_view bytes, const std::string& section,
                                    const std::string& key, ruxel::platform::CodePage cp) {
    IniValueFinder finder(section, key, cp);
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view piece = bytes.substr(0, lf);
        if (lf != std::string_view::npos && !piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
        }
        if (finder.Take(piece)) break;
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    }
    return finder.Value();
}

// Removes the key (or its whole section) from a document until it no longer
// reads; false when that takes more steps than the file has lines. The
// document is written and parsed again after the 2nd, 4th, 8th... step, so
// that duplicates go from parsed files too (after every step, a file of many
// duplicates would cost the square of its size).
bool RemovedByRepeating(IniDocument& doc, std::size_t lines, const std::string& section,
                        const std::string& key, ruxel::platform::CodePage cp, bool wholeSection) {
    for (std::size_t step = 1; step <= lines + 1; ++step) {
        if (!doc.Get(section, key).has_value()) return true;
        if (wholeSection) {
            doc.RemoveSection(section);
        } else {
            doc.RemoveKey(section, key);
        }
        if ((step & (step - 1)) == 0 && step > 1) doc = IniDocument::Parse(doc.Compose(), cp);
    }
    return false;
}

// Writes drawn from the probes and the input: sets, removals of keys and of
// whole sections, several on the same names, so that duplicates in the file
// come into play.
IniChanges DrawnChanges(std::string_view bytes,
                        const std::vector<std::pair<std::string, std::string>>& probes) {
    IniChanges changes;
    const std::string value(ruxel::GetField(bytes, '\n', 2));
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& [section, key] = probes[i];
        const unsigned char pick =
            i < bytes.size() ? static_cast<unsigned char>(bytes[bytes.size() - 1 - i]) : 0;
        if (pick & 1) changes.RemoveSection(section);
        if (pick & 2) changes.WriteValue(section, key, "");
        if (pick & 4) changes.WriteValue(section, key, value);
        if (pick & 8) changes.WriteValue(section, key, "v");
        if (pick & 16) changes.RemoveSection(section);
        if (pick & 32) changes.WriteValue(section, key, "");
    }
    return changes;
}

void CheckPatch(std::string_view bytes, const IniDocument& parsed, const IniChanges& changes,
                ruxel::platform::CodePage cp) {
    IniDocument model = parsed;
    changes.ApplyTo(model);
    const std::string expected = model.Compose();
    const IniPatch patch(bytes, changes, cp);
    std::string patched;
    const bool differs = patch.WriteTo([&](std::string_view piece) { patched += piece; });
    Require(patched == expected, "the patch gives the document's result");
    Require(differs == (patched != bytes), "the patch tells whether the file changes");
    Require(patch.MayChange() || patched == bytes, "an unchanged file is known as such");
}

// first is the input parsed, composed what it writes.
void CheckDocument(std::string_view bytes, const IniDocument& first, const std::string& composed,
                   ruxel::platform::CodePage cp) {
    const IniDocument second = IniDocument::Parse(composed, cp);
    Require(second.Compose() == composed, "a written file is a fixed point");
    const auto probes = Probes(bytes);
    for (const auto& [section, key] : probes) {
        Require(first.Get(section, key) == second.Get(section, key), "a written file reads alike");
        Require(Streamed(bytes, section, key, cp) == first.Get(section, key),
                "the streamed lookup reads what the document reads");
    }
    CheckPatch(bytes, first, DrawnChanges(bytes, probes), cp);

    // Every probe set, one after the other, to a value from the input: each
    // reads so at once and after a rewrite. (The probes share the value, so
    // a later probe of the same names leaves an earlier one's value as it
    // was.) The library's keys differ from one another: only the input's
    // own probe, the last, can meet a key that an earlier one set.
    const std::string value(ruxel::GetField(bytes, '\n', 2));
    IniDocument doc = second;
    std::vector<std::optional<std::string>> set(probes.size());
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& [section, key] = probes[i];
        const std::string_view s = IniDocument::Trim(section);
        const std::string_view k = IniDocument::Trim(key);
        const bool valid = IniDocument::ValidSectionName(s, cp) && IniDocument::ValidKeyName(k, cp);
        Require(doc.Set(section, key, value) == valid, "names the file can hold are set");
        if (!valid) continue;
        set[i] = doc.Get(section, key);
        Require(set[i].has_value(), "a set key is there");
    }
    const IniDocument reread = IniDocument::Parse(doc.Compose(), cp);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (set[i]) {
            Require(reread.Get(probes[i].first, probes[i].second) == set[i],
                    "a set key reads back");
        }
    }

    // Each removal takes away the first occurrence; repeated, they leave
    // none, whatever duplicates the file holds, and the file then written
    // holds none for the streamed lookup either. The probes' keys go first,
    // one probe after the other, then their sections, each set again first.
    // (Only for files of ordinary size: each step looks the key up from the
    // start of its section.)
    if (composed.size() > kMostRepeatedBytes) return;
    const std::string rewritten = reread.Compose();
    // One line more for each key set again.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(rewritten.begin(), rewritten.end(), '\n')) +
        probes.size();
    IniDocument removed = reread;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (set[i]) {
            Require(
                RemovedByRepeating(removed, lines, probes[i].first, probes[i].second, cp, false),
                "removed keys are gone");
        }
    }
    // Removing a key uncovers no other key: the file is looked at once.
    const std::string withoutKeys = removed.Compose();
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (set[i]) {
            Require(!Streamed(withoutKeys, probes[i].first, probes[i].second, cp).has_value(),
                    "removed keys are gone from the file");
        }
    }
    // Removing a section uncovers the next one of its name, which may hold
    // an earlier probe's key: each probe's file is looked at at once.
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (!set[i]) continue;
        const auto& [section, key] = probes[i];
        removed.Set(section, key, "v");
        Require(RemovedByRepeating(removed, lines, section, key, cp, true),
                "removed sections are gone");
        Require(!Streamed(removed.Compose(), section, key, cp).has_value(),
                "removed sections are gone from the file");
    }
}

// One write as the profile functions make it: an empty value removes the
// key.
void ProfileWrite(IniDocument& doc, std::string_view section, std::string_view key,
                  std::string_view value) {
    doc.Write(section, &key, &value);
}

// first is the input parsed under the code page of the process, composed
// what it writes.
void CheckFile(std::string_view bytes, const IniDocument& first, const std::string& composed) {
    const Scratch& scratch = Scratch::Get();
    const std::string path = scratch.Path("ruxst04a.ini");
    ruxelSetSettingFile(path.c_str());
    scratch.Put(path, bytes);

    std::vector<SelectDialData> entries;
    {
        SettingsFile settings;
        const uint32_t count = settings.CountDialList();
        Require(count <= SettingsFile::kListValueLimit / 2 + 1, "entries fit the read limit");
        entries.resize(count);
        if (count > 0) settings.ReadDialList(entries.data(), count);
    }
    std::size_t listBytes = 0;
    for (const SelectDialData& e : entries) {
        listBytes += std::to_string(SettingsFile::EncodeEntry(e)).size() + 1;
    }

    AddrData member;
    std::memset(&member, 0, sizeof member);
    ruxel::StoreText(member.Name, ruxel::GetField(bytes, '\n', 3));
    ruxel::StoreText(member.FaxNumber, "0301 555");
    member.SendMode = RUXEL_SEND_EMAIL;
    {
        SettingsFile settings;
        settings.WriteDialList(entries.data(), static_cast<uint32_t>(entries.size()));
        settings.WriteMember(0, member);
        settings.WriteMemberCount(1);
        Require(settings.Save() == RUXEL_OK, "the settings file is rewritten");
    }
    Require(ruxelGetLastError() == 0, "no failure left a last error");

    // The same writes made one by one on the file as it was, as the profile
    // functions make them: the saved file is exactly that (or, when nothing
    // changed, the file as it was).
    IniDocument model = first;
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) list += ';';
        list += std::to_string(SettingsFile::EncodeEntry(entries[i]));
    }
    model.RemoveSection("DIALLIST");
    ProfileWrite(model, "DIALLIST", "LIST", list);
    const std::string_view memberKeys[][2] = {{"NAME", ruxel::FieldText(member.Name)},
                                              {"FAX", "0301 555"},
                                              {"COMP", ""},
                                              {"DEPT", ""},
                                              {"NDV", ""},
                                              {"EMAIL", ""},
                                              {"SEND", "EMAIL"}};
    for (const auto& kv : memberKeys) ProfileWrite(model, "1", kv[0], kv[1]);
    ProfileWrite(model, "DIALLIST", "Num", "1");
    const std::string after = scratch.Take(path);
    const std::string expected = model.Compose();
    if (after != expected) {
        Require(after == bytes && composed == expected,
                "the saved file is the writes made one by one");
    }

    // What was written reads back (unless an older duplicate of the list
    // in the same section comes to light, as it would for the profile
    // functions too).
    SettingsFile settings;
    if (model.Get("DIALLIST", "LIST").value_or("") == list &&
        listBytes <= SettingsFile::kListValueLimit + 1) {
        Require(settings.CountDialList() == entries.size(), "the list count reads back");
        std::vector<SelectDialData> again(entries.size());
        if (!again.empty()) {
            settings.ReadDialList(again.data(), static_cast<uint32_t>(again.size()));
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Require(again[i].Index == entries[i].Index && again[i].Kind == entries[i].Kind,
                    "the list reads back");
        }
    }
    Require(settings.ReadValue("DIALLIST", "Num", 16) == "1", "the count reads back");
    Require(settings.ReadValue("1", "SEND", 16) == "EMAIL", "the channel reads back");
    Require(settings.ReadValue("1", "FAX", 64) == "0301 555", "the fax number reads back");
}

// The round trip through the file layer (the file opened, locked and
// replaced several times) costs about as much as all the checks in memory,
// and more for small files: it runs for one input in four, those whose bytes
// add up to a multiple of four, so that a change of any byte can move an
// input in or out.
bool OnDisk(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes) sum += static_cast<unsigned char>(c);
    return sum % 4 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool onDisk = OnDisk(bytes);
    for (ruxel::platform::CodePage cp :
         {ruxel::platform::CodePage::Utf8, ruxel::platform::CodePage::ShiftJis}) {
        ruxel::platform::OverrideCodePage(cp);
        const IniDocument first = IniDocument::Parse(bytes, cp);
        const std::string composed = first.Compose();
        CheckDocument(bytes, first, composed, cp);
        if (onDisk) CheckFile(bytes, first, composed);
    }
    ruxel::platform::ClearCodePageOverride();
    return 0;
}
