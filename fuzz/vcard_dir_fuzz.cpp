// Fuzzes the vCard directory provider's reader and mapping. The input is a
// card file; it is read as a file of a collection next to a second file,
// and the groups are resolved. Promised: every field is text on one line
// without control characters, every identifier is unique and names its
// file, members name other entries of the directory, and the UTF-16 handed
// to the library is well formed.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "contact_directory.h"
#include "fuzz_support.h"
#include "text_codec.h"

namespace {

using ruxel::fuzz::Require;

bool WellFormed(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vcarddir::ContactDirectory directory;
    directory.AddFile("c", "input.vcf", bytes);
    // The same bytes once more in another collection: members may resolve
    // across collections.
    directory.AddFile("other", "copy.vcf", bytes);
    directory.Resolve();

    std::set<std::string> ids;
    const auto& entries = directory.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const vcarddir::DirectoryEntry& e = entries[i];
        Require(ids.insert(e.id).second, "identifiers unique");
        Require(e.id.rfind("vcf:c/input.vcf#", 0) == 0 || e.id.rfind("vcf:other/copy.vcf#", 0) == 0,
                "identifier names the file");
        Require(directory.Find(e.id) == i, "identifier finds its entry");
        for (const std::string& field : e.contact.fields) {
            for (char c : field) {
                Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "one line of text");
            }
            Require(WellFormed(vcarddir::Utf8ToUtf16(field)), "well-formed UTF-16");
        }
        for (std::size_t m : e.members) {
            Require(m < entries.size() && m != i, "members name other entries");
        }
        if (!e.contact.isGroup) Require(e.members.empty(), "only groups have members");
    }
    Require(entries.size() % 2 == 0, "both copies give the same cards");
    return 0;
}
