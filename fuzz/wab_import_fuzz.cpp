// Fuzzes the import from an external address book and the recipient picker,
// driven by the test provider (tests/wab) whose fixture, faults and dialog
// answers are made from the input. Whatever the provider holds or does, the
// calls return a status, the book they fill stays sound, and every object
// and buffer the provider handed out is given back and the provider library
// unloaded.
//
// The input is a fixture in lines (fields split at "|"):
//   P<id>|<name>|<prop>|...   a person; <prop> is a tag letter (see kTags)
//                             or a hex tag, then "=text", "~wide text",
//                             "!" (missing) or "#number"
//   L<id>|<name>|<id>,<id>... a distribution list and its rows
//   R<id>,<id>,...            the rows of the personal address book
//                             (default: every entry in input order)
//   X<id>|<letters>           faults of an entry (see EntryFault)
//   G<letters>                faults of the provider (see GlobalFault)
//   B<label>|<label>|...      labels of the connection
//   M<number>                 the book's send filter
//   D<c|x|f>|<id>:<well>,...  the next picker dialog: confirm, cancel, fail
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "book/addr_book.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "ruxelab_provider.h"
#include "wab/provider_state.h"

#ifndef RUXELAB_FUZZ_PROVIDER
#define RUXELAB_FUZZ_PROVIDER ""
#endif

namespace {

using ruxel::fuzz::Require;
using ruxel::fuzz::Scratch;

// Ties one input letter to a full property tag. Case matters: 'F' is the business fax and 'f' the
// home fax.
struct TagLetter {
    char letter;
    uint32_t tag;
};

// Letters must stay unique. ParseProperty tries this table before it reads hex, so a hex tag that
// starts with C, D, E, F or f needs a leading zero to be taken as a number.
constexpr TagLetter kTags[] = {
    {'N', PR_DISPLAY_NAME},
    {'E', PR_EMAIL_ADDRESS},
    {'W', PR_BUSINESS_TELEPHONE_NUMBER},
    {'H', PR_HOME_TELEPHONE_NUMBER},
    {'C', PR_COMPANY_NAME},
    {'T', PR_TITLE},
    {'D', PR_DEPARTMENT_NAME},
    {'M', PR_MOBILE_TELEPHONE_NUMBER},
    {'F', PR_BUSINESS_FAX_NUMBER},
    {'f', PR_HOME_FAX_NUMBER},
    {'K', PR_BUSINESS_ADDRESS_COUNTRY},
    {'Y', PR_BUSINESS_ADDRESS_CITY},
    {'S', PR_BUSINESS_ADDRESS_STATE_OR_PROVINCE},
    {'R', PR_BUSINESS_ADDRESS_STREET},
    {'P', PR_BUSINESS_ADDRESS_POSTAL_CODE},
    {'X', PR_DISPLAY_NAME_PREFIX},
    {'y', PR_HOME_ADDRESS_CITY},
    {'k', PR_HOME_ADDRESS_COUNTRY},
    {'p', PR_HOME_ADDRESS_POSTAL_CODE},
    {'s', PR_HOME_ADDRESS_STATE_OR_PROVINCE},
    {'r', PR_HOME_ADDRESS_STREET},
};

// Returns one piece more than there are separators and keeps empty pieces: "a||b" gives "a", ""
// and "b". Empty text gives one empty piece, which is why Build may read f[0] unchecked. The
// pieces point into the input and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        out.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

// Keeps the low 32 bits of what ParseDecimal returns.
uint32_t Number(std::string_view text) { return static_cast<uint32_t>(ruxel::ParseDecimal(text)); }

// Wide text: ASCII stays, every other byte becomes a CJK character, so
// that the conversion to the code page has something to do.
std::u16string Widen(std::string_view text) {
    // Works byte by byte without decoding UTF-8: 0xE3 becomes U+4EE3, so a three-byte character
    // turns into three wide ones.
    std::u16string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the ASCII test
        // below without this cast.
        const auto b = static_cast<unsigned char>(c);
        out.push_back(static_cast<char16_t>(b < 0x80 ? b : 0x4E00 + b));
    }
    return out;
}

// Reads the tag first, then the form character that follows it, then takes the rest as the value.
// After a letter the form character is at position 1; after a hex tag it is the first of "=~!#".
wabtest::Property ParseProperty(std::string_view field) {
    wabtest::Property p;
    if (field.empty()) return p;
    std::size_t at = 1;
    p.tag = PR_COMPANY_NAME;
    bool lettered = false;
    for (const TagLetter& t : kTags) {
        if (t.letter == field[0]) {
            p.tag = t.tag;
            lettered = true;
        }
    }
    if (!lettered) {
        at = field.find_first_of("=~!#");
        // Without a form character the whole field is the tag, and the property becomes an empty
        // text.
        if (at == std::string_view::npos) at = field.size();
        // The view is copied because strtoul needs a terminated string. Parsing stops at the first
        // character that is not a hex digit; with no digits at all the tag is 0, which Build skips
        // unless the number form rebuilds it.
        p.tag = static_cast<uint32_t>(
            std::strtoul(std::string(field.substr(0, at)).c_str(), nullptr, 16));
    }
    const std::string_view rest = field.substr(std::min(at, field.size()));
    // A bare letter counts as "=" with an empty value. An unknown form character falls to the text
    // case and is dropped: "Nabc" gives the text "bc".
    const char form = rest.empty() ? '=' : rest[0];
    const std::string_view value = rest.empty() ? rest : rest.substr(1);
    switch (form) {
        case '~':
            p.form = wabtest::Form::Wide;
            p.wide = Widen(value);
            break;
        case '!':
            p.form = wabtest::Form::Missing;
            break;
        case '#':
            // A number travels under a tag of the number type: a provider
            // never hands a number under a text tag.
            p.form = wabtest::Form::Long;
            p.tag = RUXEL_PROP_TAG(RUXEL_PT_LONG, RUXEL_PROP_ID(p.tag));
            p.number = ruxel::ParseDecimal(value);
            break;
        default:
            p.form = wabtest::Form::Text;
            p.text = std::string(value);
            break;
    }
    return p;
}

// Trigger of a fault letter: upper case every time, lower case only at the
// first call.
wabtest::Trigger TriggerOf(char c) { return c >= 'a' && c <= 'z' ? 1 : -1; }

// Reads the letters from left to right, so several faults can be combined; unknown letters are
// ignored. The letters t, T, r and q take the next byte as their argument: in "oTb" the 'b' is the
// wrong type value, not the fault of that letter.
void EntryFault(wabtest::Entry& e, std::string_view letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char c = letters[i];
        switch (c) {
            case 'o':
            case 'O':
                e.openFails = TriggerOf(c);
                break;
            case 't':
            case 'T':
                e.wrongType = TriggerOf(c);
                // At the end of the list there is no argument, and the type value keeps what it
                // held.
                if (i + 1 < letters.size()) e.wrongTypeValue = static_cast<uint8_t>(letters[++i]);
                break;
            case 'n':
            case 'N':
                e.noObject = TriggerOf(c);
                break;
            case 'p':
                e.propsFail = true;
                break;
            case 'e':
                e.propsEmpty = true;
                break;
            case 'b':
                e.propsEmptyWithBuffer = true;
                break;
            case 'w':
                // This letter clears its flag, while the other flag letters set theirs.
                e.propsWarning = false;
                break;
            case 'F':
                e.tableFails = true;
                break;
            case 'x':
                e.extendedTableRefused = true;
                break;
            case 'z':
                e.tableWithoutObject = true;
                break;
            case 's':
                e.seekFails = true;
                break;
            case 'r':
                // The digits '0' to '7' stand for themselves, because the code of '0' is 48, a
                // multiple of 8; '9' wraps to 1.
                if (i + 1 < letters.size()) e.failRowAt = letters[++i] % 8;
                break;
            case 'q':
                if (i + 1 < letters.size()) e.rowsPerQuery = letters[++i] % 8;
                break;
            case 'i':
                e.rowWithoutId = true;
                break;
            case 'I':
                e.rowIdBytesAbsent = true;
                break;
            case 'u':
                e.rowNameWide = true;
                break;
            default:
                break;
        }
    }
}

// Adds to the faults already set, so several G lines combine.
void GlobalFault(wabtest::Faults& f, std::string_view letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
        switch (letters[i]) {
            case 'o':
                f.openFails = true;
                break;
            case 'O':
                f.openFailsWithObjects = true;
                break;
            case 'W':
                f.openWithoutWab = true;
                break;
            case 'p':
                f.noPabId = true;
                break;
            case 'P':
                f.noPabIdAt = 2;
                break;
            case 'e':
                f.pabIdEmpty = true;
                break;
            case 'a':
                // The rest of the line is the number, so 'a' has to come last: "ea700" sets the
                // empty-id fault and then 700 % 512 = 188. The return keeps the digits from being
                // read as letters.
                f.failAllocAt = Number(letters.substr(i + 1)) % 512;
                return;
            default:
                break;
        }
    }
}

// The parts of the input that become call arguments instead of provider state. It owns the label
// texts, to which CheckOne passes bare pointers.
struct Run {
    std::vector<std::string> labels;
    uint32_t filter = 0;
};

// Fills the provider state line by line and returns the call arguments. It adds to what s holds,
// so the caller must reset s first. Lines of an unknown kind are ignored.
Run Build(std::string_view bytes, wabtest::State& s) {
    Run run;
    // Ids of the P and L lines in input order, repeats included; they become the address book's
    // rows when no R line is given.
    std::vector<std::string> order;
    bool rootGiven = false;
    for (std::string_view line : Split(bytes, '\n')) {
        // Lets input with CR LF line ends read the same as input with plain line feeds.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const char kind = line[0];
        const std::vector<std::string_view> f = Split(line.substr(1), '|');
        const std::string id(f[0]);
        switch (kind) {
            case 'P': {
                // Finds or creates the entry, so an X line may come before its P line and its
                // faults stay. A second P line with the same id adds properties to the same entry.
                wabtest::Entry& e = s.entries[id];
                e.type = RUXEL_OBJ_PERSON;
                e.displayName = f.size() > 1 ? std::string(f[1]) : std::string();
                // The name is held both by the entry and as a property. An empty name adds no
                // property here, which gives a person without one unless a later field supplies
                // it.
                if (!e.displayName.empty()) {
                    wabtest::Property name;
                    name.tag = PR_DISPLAY_NAME;
                    name.text = e.displayName;
                    e.properties.push_back(name);
                }
                // Properties start at field 2, after id and name. Fields 4, 9, 14 and so on, that
                // is the third, eighth and thirteenth property, go to the extra values.
                for (std::size_t k = 2; k < f.size(); ++k) {
                    wabtest::Property p = ParseProperty(f[k]);
                    if (p.tag == 0) continue;
                    // A property the person holds twice is handed out once,
                    // as values the provider adds unasked the second time.
                    (k % 5 == 4 ? e.extraValues : e.properties).push_back(p);
                }
                order.push_back(id);
                break;
            }
            case 'L': {
                wabtest::Entry& e = s.entries[id];
                e.type = RUXEL_OBJ_DISTLIST;
                e.displayName = f.size() > 1 ? std::string(f[1]) : std::string();
                if (f.size() > 2) {
                    // Ids are not checked against the entries, so a list may name itself, repeat a
                    // row or name an entry that does not exist.
                    for (std::string_view m : Split(f[2], ',')) e.members.emplace_back(m);
                }
                order.push_back(id);
                break;
            }
            case 'R':
                // Even a bare R line counts as given and adds one row with an empty id. Several R
                // lines add up.
                rootGiven = true;
                for (std::string_view m : Split(line.substr(1), ',')) {
                    s.Pab().members.emplace_back(m);
                }
                break;
            case 'X':
                // For an unknown id this creates an entry but does not put it in the default rows;
                // only a P or L line does that.
                EntryFault(s.entries[id], f.size() > 1 ? f[1] : std::string_view());
                break;
            case 'G':
                GlobalFault(s.faults, line.substr(1));
                break;
            case 'B':
                for (std::string_view label : f) run.labels.emplace_back(label);
                break;
            case 'M':
                run.filter = Number(line.substr(1));
                break;
            case 'D': {
                wabtest::Dialog d;
                // Only exactly "x" or "f" matter here; other text, also none, confirms.
                d.result = f[0] == "x"   ? wabtest::DialogResult::Cancel
                           : f[0] == "f" ? wabtest::DialogResult::Fail
                                         : wabtest::DialogResult::Confirm;
                if (f.size() > 1) {
                    for (std::string_view pick : Split(f[1], ',')) {
                        wabtest::Pick p;
                        const std::size_t colon = pick.find(':');
                        // Without a colon substr takes the whole pick: "7:2" is entry 7 in well 2,
                        // while "7" is entry 7 with no well given.
                        p.id = std::string(pick.substr(0, colon));
                        if (colon == std::string_view::npos) {
                            p.withWell = false;
                        } else {
                            p.well = Number(pick.substr(colon + 1));
                        }
                        d.picks.push_back(p);
                    }
                }
                s.dialogs.push_back(d);
                break;
            }
            default:
                break;
        }
    }
    // Decided after the last line, because an R line may stand anywhere in the input.
    if (!rootGiven) s.Pab().members = order;
    return run;
}

// What any call that filled a book leaves: sound references, terminated
// texts, a member list of existing addresses each listed once.
void ExpectSound(const AddrBook* b) {
    // Comes first because the loops below index the arrays by these counts.
    Require(b->Addresses.Size() == b->AddrCount && b->Groups.Size() == b->GroupCount &&
                b->SelectDial.Size() == b->SelectDialCount,
            "counts match the arrays");
    for (uint32_t i = 0; i < b->AddrCount; ++i) {
        // A zero in the last byte is enough to bound a read of the field, wherever its text ends.
        const AddrData& a = b->Addresses[i];
        Require(a.Name[sizeof a.Name - 1] == '\0' && a.AltName[sizeof a.AltName - 1] == '\0' &&
                    a.Email[sizeof a.Email - 1] == '\0' && a.FaxNumber[sizeof a.FaxNumber - 1] == 0,
                "texts terminated");
        // The call fills only the public part, so nothing after SendMode may be read from this
        // record.
        AddrData shown;
        Require(ruxelGetAddrData(const_cast<AddrBook*>(b), i, &shown) == RUXEL_OK,
                "address readable");
        Require(shown.Name[sizeof shown.Name - 1] == '\0', "shown name terminated");
    }
    for (uint32_t g = 0; g < b->GroupCount; ++g) {
        const GroupData& group = b->Groups[g];
        // The array has 50 slots whatever the count says; a count of 60 must not make this loop
        // read past the end.
        const uint32_t slots = std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
        for (uint32_t m = 0; m < slots; ++m) {
            Require(group.Members[m] < b->AddrCount, "group member names an address");
        }
    }
    for (uint32_t i = 0; i < b->SelectDialCount; ++i) {
        const SelectDialData& e = b->SelectDial[i];
        // The index is read according to the kind, since addresses and groups are numbered
        // separately.
        if (e.Kind == RUXEL_KIND_ADDRESS) Require(e.Index < b->AddrCount, "entry names an address");
        if (e.Kind == RUXEL_KIND_GROUP) Require(e.Index < b->GroupCount, "entry names a group");
    }
    Require(b->MemberCount <= b->AddrCount, "member count");
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < b->MemberCount; ++i) {
        Require(b->MemberList[i] < b->AddrCount, "member names an address");
        // insert reports false for a value already in the set, which is how a repeated address
        // shows up.
        Require(seen.insert(b->MemberList[i]).second, "member listed once");
    }
}

// Call this only after the connection and the books are closed, or what they still hold counts as
// kept. Comparing loads with unloads also holds when no load took place.
void ExpectGivenBack(const wabtest::State& s) {
    Require(s.Clean(), "every provider object and buffer given back");
    Require(s.account.loads == s.account.unloads, "the provider library unloaded");
}

// Runs one input under the current code page: connect, import, save the list, run the picker on
// two books, close everything and check the provider's account, then import once more without a
// connection.
void CheckOne(std::string_view bytes) {
    wabtest::State& s = *RuxelTestProviderState();
    // The provider state outlives a call, so entries and faults of the previous input must go
    // first.
    s.Reset();
    const Run run = Build(bytes, s);
    const Scratch& scratch = Scratch::Get();
    const std::string settings = scratch.Path("ruxst04a.ini");
    ruxelSetSettingFile(settings.c_str());
    std::error_code ec;
    // Removes the list an earlier run saved, so that the result depends on the input alone. The
    // error code form does not throw when the file is missing.
    std::filesystem::remove(settings, ec);

    std::vector<const char*> labels;
    // The pointers borrow from run.labels, which stays unchanged until the calls are done.
    for (const std::string& l : run.labels) labels.push_back(l.c_str());
    AbSession* session = nullptr;
    const int32_t made = ruxelInitWAB(&session, static_cast<uint32_t>(labels.size()),
                                      labels.empty() ? nullptr : labels.data());
    // A failed connection does not end the run: the null handle goes on to the import and the
    // picker, which then use a temporary connection.
    Require(made == RUXEL_OK || (made < 0 && session == nullptr), "a connection or a status");

    AddrBook* book = nullptr;
    Require(ruxelInitAddrBook(&book) == RUXEL_OK, "book made");
    // Any 32-bit filter from the input has to be accepted.
    Require(ruxelSetSendMode(book, run.filter) == RUXEL_OK, "filter set");
    const int32_t loaded = ruxelLoadWAB(session, book);
    Require(loaded <= 0, "the import returns a status");
    // Checked whatever the status, because a failed import must not leave a broken book either.
    ExpectSound(book);
    if (loaded == RUXEL_OK) {
        Require(book->Origin == 1, "an imported book is external");
        // Tried only after a successful import, since the call is meant for external books. A
        // write error is accepted because it can come from the file system and not from the input.
        const int32_t kept = ruxelSaveWAB(0, book);
        Require(kept == RUXEL_OK || kept == RUXEL_E_FILE_WRITE, "the select-dial list is kept");
    }

    // The picker, on a book of its own and on the imported one.
    const CheckOptions options{16, 1, 0, 50};
    AddrBook* picked = nullptr;
    Require(ruxelInitAddrBook(&picked) == RUXEL_OK, "book made");
    // The empty book comes first, then the one the import may have filled, so the picker has to
    // cope with existing contents too.
    for (AddrBook* target : {picked, book}) {
        CheckSummary summary{};
        // The options count as fully filled (16 bytes), check each address by its own SendMode,
        // add no prefix length and let at most 50 destinations pass.
        const int32_t chosen = ruxelOpenWAB(session, target, nullptr, &options, &summary);
        Require(chosen <= 0 || chosen == RUXEL_PICKER_CANCELLED, "the picker returns a status");
        ExpectSound(target);
    }
    // A null connection would be answered with a null code, not success, so it is passed by.
    if (session != nullptr) Require(ruxelExitWAB(session) == RUXEL_OK, "connection ended");
    Require(ruxelExitAddrBook(picked) == RUXEL_OK, "book destroyed");
    Require(ruxelExitAddrBook(book) == RUXEL_OK, "book destroyed");
    ExpectGivenBack(s);

    // Without a connection the import makes one of its own for the call.
    AddrBook* alone = nullptr;
    Require(ruxelInitAddrBook(&alone) == RUXEL_OK, "book made");
    // The state has not been reset, so this import meets the same fixture, and the account checked
    // below covers both halves of the run.
    Require(ruxelLoadWAB(nullptr, alone) <= 0, "the import returns a status");
    ExpectSound(alone);
    Require(ruxelExitAddrBook(alone) == RUXEL_OK, "book destroyed");
    ExpectGivenBack(s);
    s.Reset();
}

}  // namespace

// Called by the fuzzing engine once per input. It prepares the configuration on the first call,
// then runs the input under two code pages.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once per process and before the first CheckOne, so the provider
    // setting is in place when a connection first looks for it.
    static const bool configured = [] {
        // The scratch directory serves as the configuration directory; the
        // setting is trusted only when nobody else may write it.
        const Scratch& scratch = Scratch::Get();
        const std::string setting = scratch.Path(ruxel::platform::kProviderSettingFile);
        scratch.Put(setting, std::string(RUXELAB_FUZZ_PROVIDER) + "\r\n");
        // Sets the mode explicitly because the umask could leave the file writable by the group,
        // and the setting would then be ignored.
        Require(::chmod(setting.c_str(), 0644) == 0, "provider setting made private");
        ::setenv("RUXELAB_CONFIG_DIR", scratch.dir().c_str(), 1);
        return true;
    }();
    (void)configured;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    CheckOne(bytes);
    // A CJK character takes three bytes in UTF-8 but at most two in Shift-JIS, so the same wide
    // text is cut at different places in the fixed-size fields.
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
    CheckOne(bytes);
    // The override is process-wide state and must not last beyond this input.
    ruxel::platform::ClearCodePageOverride();
    return 0;
}
