// import-vcard and export-vcard: single vCard files.
#include <cstring>

#include "book_session.h"
#include "commands.h"
#include "errors.h"
#include "records.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// A file without a card leaves the record all zero; any card sets at least
// its send mode.
bool HoldsCard(const AddrData& address) {
    AddrData empty;
    std::memset(&empty, 0, sizeof empty);
    return std::memcmp(&address, &empty, RUXEL_ADDR_PUBLIC_SIZE) != 0;
}

}  // namespace

int RunImportVcard(const Arguments& args, std::ostream& out) {
    const std::vector<std::string>& words = args.Positionals();
    const std::string& path = words[0];
    // Every file is read before the book changes, so that a failure adds
    // nothing.
    std::vector<AddrData> cards;
    for (size_t i = 1; i < words.size(); ++i) {
        AddrData card;
        std::memset(&card, 0, sizeof card);
        CheckStatus(ruxelLoadVCard(words[i].c_str(), &card), "cannot read", words[i]);
        if (!HoldsCard(card)) throw CommandError("holds no vCard", 0, 0, words[i]);
        cards.push_back(card);
    }

    BookSession book;
    book.Load(path, false);
    uint32_t index = book.AddressCount();
    for (const AddrData& card : cards) {
        CheckStatus(ruxelAddAddrData(book.Handle(), &card), "cannot add the address");
    }
    book.Save(path, RUXEL_SAVE_BOOK);
    for (size_t i = 0; i < cards.size(); ++i, ++index) {
        out << "imported " << Visible(words[i + 1]) << " as address [" << index << "] "
            << ShownName(cards[i]) << "\n";
    }
    return kExitSuccess;
}

int RunExportVcard(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const uint32_t index = ParseNumber(args.Positionals()[1], "the address position");
    const std::string& file = args.Positionals()[2];
    BookSession book;
    book.Load(path, true);
    const AddrData address = book.Address(index);
    CheckStatus(ruxelSaveVCard(file.c_str(), &address), "cannot write", file);
    out << "wrote address [" << index << "] " << ShownName(address) << " to " << Visible(file)
        << "\n";
    return kExitSuccess;
}

}  // namespace ruxcli
