/*
 * Builds the text of one vCard from generated address records. The index selects two records: one
 * supplies the contact itself, the other the home address, the second fax and the details in the
 * note. The fields are joined line by line with CR LF, and only the note passes through the
 * quoted-printable encoder. Seed and index are the sole inputs, so no state is kept between cards.
 */
#include "realistic_cards.h"

#include <cstring>

#include "book_generator.h"

namespace ruxel::bench {

namespace {

// Quoted-printable of text (UTF-8 bytes above 0x7E and "=" encoded), with a
// soft line break before a line would pass 76 characters.
std::string QuotedPrintable(const std::string& text, std::size_t firstLineUsed) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t column = firstLineUsed;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        char piece[4] = {c, 0, 0, 0};
        if (b > 0x7E || b == '=') {
            piece[0] = '=';
            piece[1] = kHex[b >> 4];
            piece[2] = kHex[b & 15];
        }
        const std::size_t n = std::strlen(piece);
        // The limit is 75 because the "=" of the soft break takes the 76th column. An encoded byte
        // is never split: at column 73, "=C3" would reach 76, so the break comes first and the
        // piece starts the next line.
        if (column + n > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += n;
    }
    return out;
}

}  // namespace

std::string RealisticCard(uint32_t i) {
    const BookGenerator generator(0xca5dca5dULL);
    const AddrData a = generator.Address(i);
    // The offset keeps the second record apart from the contact's own: card 0 borrows from record
    // 100000.
    const AddrData other = generator.Address(i + 100000);
    std::string name = a.Name;
    const std::size_t blank = name.find(' ');
    // The name is split at its first blank; without one, all of it is the given name and the
    // family name stays empty.
    const std::string given = blank == std::string::npos ? name : name.substr(0, blank);
    const std::string family = blank == std::string::npos ? "" : name.substr(blank + 1);
    std::string note =
        "Met at the trade fair in " + std::string(other.City) + "; prefers calls before noon. " +
        "Invoices go to " + std::string(other.Street) + ", " + std::string(other.PostalCode) + " " +
        std::string(other.City) + ". Contact für Rückfragen: " + std::string(other.Name) + ".";
    // Cards of 650 to 950 bytes: the note grows with the index.
    for (uint32_t k = 0; k < i % 3; ++k) note += " Läuft über die Zentrale, Durchwahl folgt.";
    std::string c;
    c += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    c += "N;CHARSET=UTF-8:" + family + ";" + given + ";;" + a.Honorific + ";\r\n";
    c += "FN;CHARSET=UTF-8:" + name + "\r\n";
    c += "ORG;CHARSET=UTF-8:" + std::string(a.Company) + ";" + a.Department + "\r\n";
    c += "TITLE;CHARSET=UTF-8:" + std::string(a.Title) + "\r\n";
    c += "TEL;WORK;VOICE:" + std::string(a.WorkPhone) + "\r\n";
    c += "TEL;HOME;VOICE:" + std::string(a.HomePhone) + "\r\n";
    c += "TEL;CELL:" + std::string(a.MobilePhone) + "\r\n";
    c += "TEL;WORK;FAX:" + std::string(a.FaxNumber) + "\r\n";
    if (i % 2 == 0) c += "TEL;HOME;FAX:" + std::string(other.FaxNumber) + "\r\n";
    c += "EMAIL;PREF;INTERNET:" + std::string(a.Email) + "\r\n";
    c += "ADR;WORK;CHARSET=UTF-8:;;" + std::string(a.Street) + ";" + a.City + ";" + a.State + ";" +
         a.PostalCode + ";" + a.Country + "\r\n";
    c += "ADR;HOME;CHARSET=UTF-8:;;" + std::string(other.Street) + ";" + other.City + ";" +
         other.State + ";" + other.PostalCode + ";" + other.Country + "\r\n";
    const std::string head = "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:";
    // The property name already fills 45 columns, so the first line has room for 30 characters of
    // note.
    c += head + QuotedPrintable(note, head.size()) + "\r\n";
    // i % 9 keeps the day to one digit, 1 to 9, as the literal 0 before it requires.
    c += "REV:2026-11-0" + std::to_string(1 + i % 9) + "T10:15:00Z\r\n";
    c += "END:VCARD\r\n";
    return c;
}

}  // namespace ruxel::bench
