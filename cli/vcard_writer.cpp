/*
 * Builds a vCard as one string, property by property. Field finds an address field by its option
 * word and returns it escaped, WriteVCard joins such values with the separators a property needs,
 * and PutLine folds the line and ends it. Escaping has to come before joining: a semicolon inside
 * a value is then told apart from one that separates components. NewUid is separate, and its
 * result is passed to WriteVCard by the caller.
 */
#include "vcard_writer.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "records.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// A field's text as UTF-8, escaped for a text value: backslash, comma,
// semicolon and line ends (RFC 6350 3.4, RFC 2426 4).
std::string Escaped(std::string_view text) {
    // ToUtf8 requires this flag, but it is not looked at: undecodable bytes become U+FFFD and the
    // card is still written.
    bool lossless = true;
    const std::string utf8 = ToUtf8(text, lossless);
    std::string out;
    for (const char c : utf8) {
        if (c == '\\' || c == ',' || c == ';') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            // Carriage returns are dropped below, so a CR LF pair becomes a single \n escape and
            // no raw line end from a field can start a new property.
            out += "\\n";
        } else if (c != '\r') {
            out.push_back(c);
        }
    }
    return out;
}

// An option word that is not in the table gives an empty string, just like an empty field.
std::string Field(const AddrData& address, std::string_view option) {
    for (const TextField& field : AddressFields()) {
        if (field.option == option) return Escaped(FieldText(address, field));
    }
    return {};
}

// Folds a line at 75 octets without splitting a UTF-8 character.
void PutLine(std::string& out, const std::string& line) {
    size_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const bool continuation = (byte & 0xC0u) == 0x80;
        if (!continuation && width >= 74) {
            out += "\r\n ";
            // The blank that marks a continued line counts as its first octet.
            width = 1;
        }
        out.push_back(line[i]);
        ++width;
    }
    out += "\r\n";
}

// The name's words as the library spreads them over N: one blank gives
// given and family, two add the additional name, three a suffix; otherwise
// the whole name is the given name. Returns family;given;additional;prefix;suffix.
std::string StructuredName(const AddrData& address) {
    const std::string name = Field(address, "name");
    std::vector<std::string> words;
    std::istringstream split(name);
    for (std::string word; split >> word;) words.push_back(word);
    std::string given = name, additional, family, suffix;
    // "Anna Maria Lee" without an honorific gives "Lee;Anna;Maria;;". One word, or five and more,
    // skip this block and stay whole in the given name. The words are already escaped, so they
    // must not be escaped again.
    if (words.size() >= 2 && words.size() <= 4) {
        given = words[0];
        family = words.size() == 2 ? words[1] : words[2];
        if (words.size() >= 3) additional = words[1];
        if (words.size() == 4) suffix = words[3];
    }
    return family + ";" + given + ";" + additional + ";" + Field(address, "honorific") + ";" +
           suffix;
}

}  // namespace

std::string NewUid() {
    std::random_device random;
    unsigned char bytes[16];
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random() & 0xFFu);
    // Sets the version digit to 4 and, in the next line, the top two bits of byte 8 to binary 10,
    // as UUIDs of this kind require. For example, 0xAB becomes 0x4B and 0xFF becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0Fu) | 0x40u);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3Fu) | 0x80u);
    char text[64];
    std::snprintf(text, sizeof text,
                  "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                  bytes[15]);
    return text;
}

std::string WriteVCard(const AddrData& address, VCardVersion version, const std::string& uid) {
    const bool v4 = version == VCardVersion::k40;
    std::string out;
    PutLine(out, "BEGIN:VCARD");
    PutLine(out, v4 ? "VERSION:4.0" : "VERSION:3.0");
    PutLine(out, "UID:" + uid);
    std::string shown = Field(address, "name");
    // FN takes the first of these that is not empty when there is no name. If all are empty, the
    // line is still written, without a value.
    for (const char* fallback : {"company", "email", "fax"}) {
        if (shown.empty()) shown = Field(address, fallback);
    }
    PutLine(out, "FN:" + shown);
    PutLine(out, "N:" + StructuredName(address));
    const std::string company = Field(address, "company");
    const std::string department = Field(address, "department");
    if (!company.empty() || !department.empty()) {
        // A department without a company keeps its place behind an empty first component, as in
        // "ORG:;Sales".
        PutLine(out, "ORG:" + company + (department.empty() ? "" : ";" + department));
    }
    if (const std::string title = Field(address, "title"); !title.empty()) {
        PutLine(out, "TITLE:" + title);
    }
    std::string adr;
    for (const char* part : {"street", "city", "state", "postal-code", "country"}) {
        // Each part brings its own leading semicolon. With the one in the ADR line below, this
        // leaves the first two components, post office box and extended address, empty before the
        // street.
        adr += ";" + Field(address, part);
    }
    // Five empty parts leave only semicolons, and then no ADR line is written.
    if (adr.find_first_not_of(';') != std::string::npos) PutLine(out, "ADR;TYPE=work:;" + adr);
    const bool homeFax = address.SendMode == RUXEL_SEND_HOME_FAX;
    const struct {
        const char* option;
        const char* types;
    } phones[] = {
        {"work-phone", "work,voice"},
        {"home-phone", "home,voice"},
        {"mobile", "cell"},
        {"fax", homeFax ? "fax,home" : "fax,work"},
    };
    for (const auto& phone : phones) {
        const std::string number = Field(address, phone.option);
        if (number.empty()) continue;
        PutLine(out, std::string("TEL;TYPE=") + phone.types + (v4 ? ";VALUE=text:" : ":") + number);
    }
    if (const std::string email = Field(address, "email"); !email.empty()) {
        // The internet type belongs to the 3.0 form and is left out for 4.0.
        PutLine(out, (v4 ? "EMAIL;TYPE=work:" : "EMAIL;TYPE=internet,work:") + email);
    }
    if (const std::string device = Field(address, "device"); !device.empty()) {
        PutLine(out, "X-RUXELAB-DEVICE:" + device);
    }
    PutLine(out, "END:VCARD");
    return out;
}

}  // namespace ruxcli
