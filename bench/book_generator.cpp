/*
 * Makes synthetic address books from a seed and writes them to disk. Address, Group and Book each
 * start an Rng of their own from the seed and an index or size, so one record never depends on
 * another having been made first. Within a record the draws form one sequence, so adding, removing
 * or reordering a draw changes the fields filled after it. Words picked from the tables are joined
 * and stored in the records' fixed-size fields by Put. WriteBookFile and WriteSettingsFile then
 * turn a finished book into the two files that a load reads.
 */
#include "book_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/text.h"
#include "files/card_file.h"

namespace ruxel::bench {

namespace {

// Counter-based random numbers: the k-th number of record i depends only on
// the seed, i and k, so any record can be made on its own.
class Rng {
 public:
    // The multiplier is odd, so under one seed two different streams never start from the same
    // state. Stream 0 starts from the seed itself.
    Rng(uint64_t seed, uint64_t stream) : state_(seed ^ (stream * 0x9E3779B97F4A7C15ULL)) {}
    // One step of SplitMix64: the state advances by a fixed odd amount and a mixed copy of it is
    // returned. The unsigned arithmetic is meant to wrap.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns 0 to n - 1. n must not be zero, as it is the divisor. The remainder favours small
    // values by an amount that does not matter for the small ranges used here.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    template <std::size_t N>
    std::string_view Pick(const std::string_view (&list)[N]) {
        // N comes from the table itself, so a longer table needs no other edit, but it changes
        // which words existing records get.
        return list[Below(N)];
    }
    // Uses one draw per digit and may begin with zeros, which is why the result is text and not a
    // number.
    std::string Digits(int count) {
        std::string s;
        for (int k = 0; k < count; ++k) s.push_back(static_cast<char>('0' + Below(10)));
        return s;
    }

 private:
    uint64_t state_;
};

constexpr std::string_view kGiven[] = {
    "James",   "Mary",    "Robert",    "Patricia", "John",    "Jennifer", "Michael",  "Linda",
    "David",   "Elena",   "William",   "Barbara",  "Richard", "Susan",    "Joseph",   "Jessica",
    "Thomas",  "Sarah",   "Christoph", "Karen",    "Daniel",  "Nancy",    "Matthew",  "Lisa",
    "Anthony", "Margot",  "Mark",      "Sandra",   "Donald",  "Ashley",   "Steven",   "Kimberly",
    "José",    "Zoë",     "François",  "Łukasz",   "Søren",   "Ingrid",   "Hiroshi",  "Yuki",
    "Ahmed",   "Fatima",  "Olumide",   "Priya",    "Rajesh",  "Mei",      "Wei",      "Anneliese",
    "Giorgio", "Chiara",  "Björn",     "Astrid",   "Pieter",  "Sanne",    "Kateřina", "Tomasz",
    "Ana",     "Joaquín", "Dmitri",    "Olga",     "Seamus",  "Siobhán",  "Marie",    "Jean-Luc",
};
constexpr std::string_view kMiddle[] = {
    "Anne", "Lee", "Marie", "J.", "Paul", "Louise", "R.", "Karl", "Maria", "van", "de", "M.",
};
constexpr std::string_view kFamily[] = {
    "Smith",     "Johnson",    "Williams",  "Brown",     "Jones",      "Garcia",   "Miller",
    "Davis",     "Rodriguez",  "Martinez",  "Hernandez", "Lopez",      "Gonzalez", "Wilson",
    "Anderson",  "Thomas",     "Taylor",    "Moore",     "Jackson",    "Martin",   "Lee",
    "Müller",    "Schmidt",    "Schneider", "Fischer",   "Weber",      "Meyer",    "Wagner",
    "Dubois",    "Lefèvre",    "Rossi",     "Bianchi",   "Kowalski",   "Nowak",    "Novák",
    "Andersson", "Johansson",  "Nielsen",   "Jensen",    "Tanaka",     "Suzuki",   "Nakamura",
    "Kim",       "Park",       "Nguyen",    "Chen",      "Wang",       "Singh",    "Patel",
    "O'Brien",   "Fitzgerald", "Ivanov",    "Petrova",   "Van Dijk",   "De Vries", "Okafor",
    "Mensah",    "Haddad",     "Papadakis", "Fernández", "Castellano", "Kuznetsov"};
constexpr std::string_view kSuffix[] = {"Jr.", "Sr.", "II", "III", "PhD", "MBA"};
constexpr std::string_view kHonorific[] = {"Mr.",   "Ms.",      "Mrs.", "Dr.",
                                           "Prof.", "Dr. med.", "Ing.", "Mx."};
constexpr std::string_view kCompanyWord[] = {
    "Northwind", "Contoso",   "Fabrikam",  "Adatum",  "Tailspin",   "Woodgrove",  "Litware",
    "Proseware", "Lucerne",   "Fourth",    "Coho",    "Wingtip",    "Alpine",     "Blue Yonder",
    "Margie's",  "Trey",      "Humongous", "Graphic", "Southridge", "Wide World", "Baltic",
    "Rheintal",  "Nordlicht", "Sakura",    "Atlas",   "Meridian",   "Keystone",   "Harbor"};
constexpr std::string_view kCompanyKind[] = {
    "Trading",     "Insurance", "Logistics", "Manufacturing",   "Consulting", "Pharmaceuticals",
    "Software",    "Bank",      "Foods",     "Airlines",        "Research",   "Publishing",
    "Electronics", "Holdings",  "Partners",  "Medical Supplies"};
constexpr std::string_view kCompanyForm[] = {"Ltd",  "Inc.", "GmbH", "AG",     "S.A.",     "B.V.",
                                             "K.K.", "LLC",  "plc",  "S.p.A.", "& Co. KG", "AB"};
constexpr std::string_view kDepartment[] = {"Sales",
                                            "Purchasing",
                                            "Accounts Payable",
                                            "Human Resources",
                                            "Legal",
                                            "Customer Service",
                                            "Research and Development",
                                            "Logistics",
                                            "Quality Assurance",
                                            "Marketing",
                                            "IT Operations",
                                            "Finance",
                                            "Export Desk",
                                            "Facilities",
                                            "Executive Office"};
constexpr std::string_view kTitle[] = {
    "Sales Manager",     "Senior Buyer",  "Accountant",
    "Office Manager",    "Legal Counsel", "Project Lead",
    "Director",          "Assistant",     "Engineer",
    "Head of Logistics", "Consultant",    "Chief Financial Officer",
    "Team Leader",       "Clerk",         "Account Manager",
    "Technician"};
constexpr std::string_view kStreetName[] = {
    "Oak Street",    "Maple Avenue", "Hauptstraße",   "Bahnhofstraße",  "Rue de la Paix",
    "Via Roma",      "High Street",  "Church Road",   "Station Road",   "Park Lane",
    "Kongensgade",   "Calle Mayor",  "Market Square", "Industrial Way", "Lindenallee",
    "Harbour Drive", "Elm Court",    "Kirchweg",      "Avenue Louise",  "Sunset Boulevard"};
// One draw picks a whole row, so city, state and country always belong together. The country also
// selects the phone format.
struct Place {
    std::string_view city, state, country;
    // Postal codes consist of digits alone: a row with 7 gets seven digits, with no letters or
    // separators.
    int postalDigits;
};
constexpr Place kPlaces[] = {
    {"Springfield", "Illinois", "USA", 5},
    {"Portland", "Oregon", "USA", 5},
    {"Austin", "Texas", "USA", 5},
    {"Berlin", "Berlin", "Germany", 5},
    {"München", "Bayern", "Germany", 5},
    {"Hamburg", "Hamburg", "Germany", 5},
    {"Lyon", "Rhône", "France", 5},
    {"Milano", "Lombardia", "Italy", 5},
    {"Kraków", "Małopolskie", "Poland", 5},
    {"Göteborg", "Västra Götaland", "Sweden", 5},
    {"Osaka", "Osaka", "Japan", 7},
    {"Toronto", "Ontario", "Canada", 6},
    {"Manchester", "Greater Manchester", "United Kingdom", 6},
    {"Rotterdam", "Zuid-Holland", "Netherlands", 4},
    {"Sevilla", "Andalucía", "Spain", 5},
    {"Brisbane", "Queensland", "Australia", 4},
};
constexpr std::string_view kMailDomainEnd[] = {".com", ".de",          ".co.uk", ".fr",   ".it",
                                               ".nl",  ".example.org", ".net",   ".co.jp"};
constexpr std::string_view kGroupTopic[] = {"Sales",    "Suppliers", "Board",     "Customers",
                                            "Partners", "Press",     "Logistics", "Support",
                                            "Auditors", "Project",   "Regional",  "Key accounts"};
constexpr std::string_view kGroupRegion[] = {"EMEA", "Americas", "APAC",    "North", "South",
                                             "East", "West",     "Central", "DACH",  "Nordics"};

// Lower-case ASCII letters of a name for mail addresses (other bytes and
// blanks are dropped).
std::string MailWord(std::string_view text) {
    // "O'Brien" becomes "obrien" and "Jean-Luc" becomes "jeanluc". The bytes of an accented letter
    // fail all three range tests, so "José" becomes "jos".
    std::string out;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(c);
        }
    }
    // The fallback keeps a part of a mail address from being empty when no character of the name
    // survives.
    return out.empty() ? std::string("x") : out;
}

// Takes the caller's generator by reference, so a phone number uses up draws of the record's own
// sequence. How many depends on the country and on the lengths drawn.
std::string Phone(Rng& rng, std::string_view country) {
    std::string phone;
    if (country == "USA" || country == "Canada") {
        phone.append("+1 (").append(rng.Digits(3)).append(") ").append(rng.Digits(3));
        phone.append("-").append(rng.Digits(4));
        return phone;
    }
    // The prefix is 30 to 89 and is not tied to the country. Two or three digits follow, then six
    // to eight.
    phone.append("+").append(std::to_string(30 + rng.Below(60))).append(" ");
    phone.append(rng.Digits(2 + static_cast<int>(rng.Below(2)))).append(" ");
    phone.append(rng.Digits(6 + static_cast<int>(rng.Below(3))));
    return phone;
}

// Taking the field as an array reference keeps its size in the type; a plain pointer would not
// compile.
template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
    StoreText(field, text);
}

}  // namespace

// 1000 addresses give 40 groups; below 75 addresses the result is 2.
uint32_t GroupCountFor(uint32_t n) { return std::max<uint32_t>(2, n / 25); }

AddrData BookGenerator::Address(uint64_t i) const {
    Rng rng(seed_, i);
    AddrData a{};
    const std::string_view given = rng.Pick(kGiven);
    const std::string_view family = rng.Pick(kFamily);
    std::string name(given);
    // Shapes 0 to 5 give "Mary Smith", 6 to 8 add a middle name, and 9 adds both a middle name and
    // a suffix, as in "Mary Lee Smith Jr.".
    const uint32_t shape = rng.Below(10);
    if (shape >= 6) name.append(" ").append(rng.Pick(kMiddle));
    name.append(" ").append(family);
    if (shape == 9) name.append(" ").append(rng.Pick(kSuffix));
    Put(a.Name, name);
    Put(a.Honorific, rng.Pick(kHonorific));

    // Kept apart from the full company name because the mail domain below is built from this word
    // alone.
    const std::string_view companyWord = rng.Pick(kCompanyWord);
    std::string company(companyWord);
    company.append(" ").append(rng.Pick(kCompanyKind)).append(" ").append(rng.Pick(kCompanyForm));
    Put(a.Company, company);
    Put(a.Department, rng.Pick(kDepartment));
    Put(a.Title, rng.Pick(kTitle));

    const Place& place = kPlaces[rng.Below(sizeof kPlaces / sizeof kPlaces[0])];
    std::string street = std::to_string(1 + rng.Below(480));
    street.append(" ").append(rng.Pick(kStreetName));
    // The two additions are drawn independently, so about one street in twenty has both a building
    // and a suite.
    if (rng.Below(4) == 0) street.append(", Building ").append(std::to_string(1 + rng.Below(9)));
    if (rng.Below(5) == 0) street.append(", Suite ").append(std::to_string(100 + rng.Below(900)));
    Put(a.Street, street);
    Put(a.City, place.city);
    Put(a.State, place.state);
    Put(a.PostalCode, rng.Digits(place.postalDigits));
    Put(a.Country, place.country);

    Put(a.WorkPhone, Phone(rng, place.country));
    Put(a.HomePhone, Phone(rng, place.country));
    Put(a.FaxNumber, Phone(rng, place.country));
    Put(a.MobilePhone, Phone(rng, place.country));

    // "Blue Yonder" with ".co.uk" gives "blueyonder.co.uk". The local part leaves out middle name
    // and suffix: "Mary" and "Van Dijk" give "mary.vandijk".
    const std::string domain = MailWord(companyWord) + std::string(rng.Pick(kMailDomainEnd));
    const std::string local = MailWord(given) + "." + MailWord(family);
    // The text is plain ASCII here, so cutting at 60 bytes cannot split a character. With the
    // present tables the longest address has 43 bytes, so the cut matters only if longer words are
    // added.
    Put(a.Email, (local + "@" + domain).substr(0, 60));
    std::string device = "fax." + local + "@" + domain;
    // About a third of the device addresses carry "fax." in the domain, the others in front of the
    // local part.
    if (rng.Below(3) == 0) device = local + "@fax." + domain;
    Put(a.DeviceAddress, device.substr(0, 60));

    const uint32_t mode = rng.Below(10);
    // Modes 0 to 6 are fax, 7 and 8 e-mail, and 9 device: roughly 70, 20 and 10 percent.
    a.SendMode = mode < 7 ? RUXEL_SEND_FAX : mode < 9 ? RUXEL_SEND_EMAIL : RUXEL_SEND_DEVICE;
    a.LongCall = static_cast<uint16_t>(1 + rng.Below(3));
    return a;
}

GroupData BookGenerator::Group(uint32_t j, uint32_t n) const {
    // The constant separates group streams from address streams; without it group 5 and address 5
    // would start from the same state and make the same draws.
    Rng rng(seed_ ^ 0x67726f7570ULL, j);
    GroupData g{};
    std::string name(rng.Pick(kGroupTopic));
    // Topic and region repeat across groups; the number, counted from 1, tells them apart.
    name.append(" ").append(rng.Pick(kGroupRegion)).append(" ").append(std::to_string(j + 1));
    Put(g.Name, name);
    // Draws 2 to 50 members. The cap at n is essential: members are distinct, so asking for more
    // than n would keep the loop below running forever.
    const uint32_t want = std::min<uint32_t>(2 + rng.Below(49), n);
    uint32_t count = 0;
    while (count < want) {
        const uint32_t member = rng.Below(n);
        // A member already in the group is drawn again without advancing count. The scan is
        // linear, over at most 49 entries.
        if (std::find(g.Members, g.Members + count, member) != g.Members + count) continue;
        g.Members[count++] = member;
    }
    g.MemberCount = count;
    return g;
}

GeneratedBook BookGenerator::Book(uint32_t n) const {
    GeneratedBook book;
    book.addresses.resize(n);
    // The first 1000 addresses of a book of 10000 equal those of a book of 1000. Groups differ
    // between the two, since their members are drawn from all n.
    for (uint32_t i = 0; i < n; ++i) book.addresses[i] = Address(i);
    const uint32_t groups = GroupCountFor(n);
    book.groups.resize(groups);
    for (uint32_t j = 0; j < groups; ++j) book.groups[j] = Group(j, n);
    // Using n as the stream gives each book size its own select-dial draws.
    Rng rng(seed_ ^ 0x6469616cULL, n);
    for (uint32_t k = 0; k < 8; ++k) {
        // Repeats are not filtered: the list always has 8 group and 24 address entries, and with
        // only 2 groups some must occur more than once.
        book.selectDial.push_back({rng.Below(groups), RUXEL_KIND_GROUP});
    }
    for (uint32_t k = 0; k < 24; ++k) {
        book.selectDial.push_back({rng.Below(n), RUXEL_KIND_ADDRESS});
    }
    return book;
}

bool WriteBookFile(const GeneratedBook& book, const std::string& path, std::string& error) {
    CardFile file;
    if (file.OpenBookForWrite(path.c_str()) != RUXEL_OK) {
        error = "cannot create " + path;
        return false;
    }
    const int32_t written = file.WriteBook(static_cast<uint32_t>(book.addresses.size()),
                                           static_cast<uint32_t>(book.groups.size()),
                                           book.addresses.data(), book.groups.data());
    // Closes the file before looking at either result, so a failed write does not leave it open,
    // and a failed close counts as a failed write.
    const int32_t closed = file.Close();
    if (written != RUXEL_OK || closed != RUXEL_OK) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteSettingsFile(const GeneratedBook& book, const std::string& path, std::string& error) {
    std::string text = "[DIALLIST]\r\nLIST=";
    for (std::size_t k = 0; k < book.selectDial.size(); ++k) {
        const SelectDialData& e = book.selectDial[k];
        if (k > 0) text.push_back(';');
        // The high bit marks a group: group 3 is written as 268435459 and address 3 as 3. Indexes
        // must stay below 0x10000000 for the two to remain distinguishable.
        const uint32_t code = e.Kind == RUXEL_KIND_GROUP ? (e.Index | 0x10000000u) : e.Index;
        AppendDecimal(text, static_cast<int32_t>(code));
    }
    text.append("\r\n");
    // Binary mode keeps the "\r\n" line ends exactly as built.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot create " + path;
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that it runs even after a short write. It also flushes, so an error
    // such as a full disk may only show up here.
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace ruxel::bench
