// import-vcard and export-vcard: vCard files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "book_session.h"
#include "bounded_file.h"
#include "commands.h"
#include "contact_file.h"
#include "contact_records.h"
#include "errors.h"
#include "records.h"
#include "vcard_writer.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// The most a vCard file may hold, as for the vCard-directory provider.
constexpr size_t kMaxCardFileBytes = 16u * 1024u * 1024u;

// A file without a card leaves the record all zero; any card sets at least
// its send mode.
bool HoldsCard(const AddrData& address) {
    AddrData empty;
    std::memset(&empty, 0, sizeof empty);
    return std::memcmp(&address, &empty, RUXEL_ADDR_PUBLIC_SIZE) != 0;
}

struct ImportedCard {
    std::string file;
    std::string label;  // "card 2" or, with a view's word, "card 2 (home fax)"
    AddrData address;
};

struct PassedOver {
    std::string file;
    std::string what;  // "card 3 (Team)"
    std::string why;
};

// The addresses a card gives by the vCard-directory provider's mapping: the
// business and home fax views of a person with fax numbers, otherwise the
// whole contact (with its e-mail address and phone numbers).
std::vector<std::pair<std::string, AddrData>> AddressesOf(const vcarddir::Contact& contact) {
    static const vcarddir::ViewLabels labels = {"business fax", "home fax", "e-mail"};
    std::vector<std::pair<std::string, AddrData>> out;
    for (const AddrData& view : vcarddir::LoadViews(contact, RUXEL_FILTER_FAX, labels)) {
        out.emplace_back(view.SendMode == RUXEL_SEND_HOME_FAX ? labels[1] : labels[0], view);
    }
    if (out.empty()) out.emplace_back("", vcarddir::WholeContactRecord(contact));
    for (auto& [label, address] : out) {
        std::memset(address.AltName, 0, sizeof address.AltName);
        address.TruncFlags = 0;
        ToProcessCodePage(address);
    }
    return out;
}

std::string CardName(const vcarddir::Contact& contact) {
    return contact.fields[vcarddir::kDisplayName];
}

// Every card of a file as the vCard-directory provider reads it.
void ReadCardFile(const std::string& file, std::vector<ImportedCard>& cards,
                  std::vector<PassedOver>& passed) {
    std::string bytes;
    const ruxelfiles::ReadResult read =
        ruxelfiles::ReadBoundedFile(file, kMaxCardFileBytes, ruxelfiles::LinkRule::kFollow, bytes);
    if (read.status != ruxelfiles::ReadStatus::kOk) {
        throw CommandError("cannot read", 0, read.error != 0 ? read.error : EIO, file);
    }
    const vcarddir::FileContacts found = vcarddir::ReadContacts(bytes);
    if (found.contacts.empty() && found.unreadable.empty()) {
        throw CommandError("holds no vCard", 0, 0, file);
    }
    // Positions in the file: contacts and unreadable cards in one count.
    std::vector<bool> unreadableAt;
    for (const auto& bad : found.unreadable) {
        if (unreadableAt.size() <= bad.position) unreadableAt.resize(bad.position + 1, false);
        unreadableAt[bad.position] = true;
        passed.push_back({file, "card " + std::to_string(bad.position + 1), bad.reason});
    }
    size_t position = 0;
    for (const vcarddir::Contact& contact : found.contacts) {
        while (position < unreadableAt.size() && unreadableAt[position]) ++position;
        const std::string what = "card " + std::to_string(position + 1);
        ++position;
        if (contact.isGroup) {
            passed.push_back({file, what + " (" + CardName(contact) + ")",
                              "a group card; groups are made with 'group add'"});
            continue;
        }
        const auto addresses = AddressesOf(contact);
        for (const auto& [label, address] : addresses) {
            cards.push_back(
                {file, addresses.size() > 1 ? what + " (" + label + ")" : what, address});
        }
    }
}

// Replaces file by text: written to a temporary file beside it, then renamed
// over it, so that a reader sees the old or the whole new card.
void WriteWholeFile(const std::string& file, const std::string& text) {
    const std::string temporary = file + ".ruxelab-tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw CommandError("cannot write", 0, errno, file);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    const int error = done < text.size() ? errno : fsync(fd) != 0 ? errno : 0;
    close(fd);
    if (error != 0 || rename(temporary.c_str(), file.c_str()) != 0) {
        const int reason = error != 0 ? error : errno;
        unlink(temporary.c_str());
        throw CommandError("cannot write", 0, reason, file);
    }
}

}  // namespace

int RunImportVcard(const Arguments& args, std::ostream& out) {
    const std::vector<std::string>& words = args.Positionals();
    const std::string& path = words[0];
    const bool literal = args.Has("literal");
    // Every file is read before the book changes, so that a failure adds
    // nothing.
    std::vector<ImportedCard> cards;
    std::vector<PassedOver> passed;
    for (size_t i = 1; i < words.size(); ++i) {
        if (!literal) {
            ReadCardFile(words[i], cards, passed);
            continue;
        }
        AddrData card;
        std::memset(&card, 0, sizeof card);
        CheckStatus(ruxelLoadVCard(words[i].c_str(), &card), "cannot read", words[i]);
        if (!HoldsCard(card)) throw CommandError("holds no vCard", 0, 0, words[i]);
        cards.push_back({words[i], "card 1", card});
    }

    BookSession book;
    book.Load(path, false);
    uint32_t index = book.AddressCount();
    for (const ImportedCard& card : cards) {
        CheckStatus(ruxelAddAddrData(book.Handle(), &card.address), "cannot add the address");
    }
    if (!cards.empty()) book.Save(path, RUXEL_SAVE_BOOK);
    for (const ImportedCard& card : cards) {
        out << "imported " << card.label << " of " << Visible(card.file) << " as address ["
            << index++ << "] " << ShownName(card.address) << "\n";
    }
    for (const PassedOver& p : passed) {
        out << "passed over " << Visible(p.what) << " of " << Visible(p.file) << ": "
            << Visible(p.why) << "\n";
    }
    out << "imported " << cards.size() << (cards.size() == 1 ? " address" : " addresses")
        << " into " << Visible(path) << ", passed over " << passed.size()
        << (passed.size() == 1 ? " card" : " cards") << "\n";
    return kExitSuccess;
}

int RunExportVcard(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const uint32_t index = ParseNumber(args.Positionals()[1], "the address position");
    const std::string& file = args.Positionals()[2];
    const std::string version = args.Value("vcard-version").value_or("2.1");
    if (version != "2.1" && version != "3.0" && version != "4.0") {
        throw UsageError("--vcard-version must be 2.1, 3.0 or 4.0, not \"" + version + "\"");
    }
    BookSession book;
    book.Load(path, true);
    const AddrData address = book.Address(index);
    if (version == "2.1") {
        CheckStatus(ruxelSaveVCard(file.c_str(), &address), "cannot write", file);
    } else {
        WriteWholeFile(file,
                       WriteVCard(address, version == "3.0" ? VCardVersion::k30 : VCardVersion::k40,
                                  NewUid()));
    }
    out << "wrote address [" << index << "] " << ShownName(address) << " to " << Visible(file)
        << " (vCard " << version << ")\n";
    return kExitSuccess;
}

}  // namespace ruxcli
