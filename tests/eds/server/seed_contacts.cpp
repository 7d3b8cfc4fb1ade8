// Test helper: fills a fresh Evolution Data Server with the contacts the
// server test imports, through the desktop's own client library. It runs
// inside the private session bus of eds_server_test.sh.
//
//   system address book   four persons and three contact lists
//   "Ruxelab Extra"       an enabled second book with one person
//   "Ruxelab Hidden"      a book with one person, disabled afterwards
//
// Exits 0 when everything was stored, else prints what failed and exits 1.
#include <libebook/libebook.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, GError* error) {
    std::fprintf(stderr, "seed_contacts: %s: %s\n", what,
                 error != nullptr ? error->message : "failed");
    std::exit(1);
}

// Every wait for the server gives up after this many seconds; a machine
// that runs the whole test suite at once under the sanitizers may take a
// while to start the server.
constexpr gint64 kWaitSeconds = 30;

// Tries `attempt` until it gives true, letting the default main context run
// (where the registry announces new sources) between tries; false when the
// wait is over.
template <class Attempt>
bool WaitFor(Attempt attempt) {
    const gint64 end = g_get_monotonic_time() + kWaitSeconds * G_USEC_PER_SEC;
    for (;;) {
        if (attempt()) return true;
        if (g_get_monotonic_time() > end) return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(20000);
    }
}

// The address-book factory learns of a new book from its own view of the
// registry, which may lag behind ours ("No such source for UID ..."), so a
// refused connection is tried again until the wait is over.
EBookClient* Connect(ESource* source) {
    GError* error = nullptr;
    EClient* client = nullptr;
    const bool connected = WaitFor([&] {
        g_clear_error(&error);
        client = e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, &error);
        return client != nullptr;
    });
    if (!connected) Fail("connecting to an address book", error);
    return E_BOOK_CLIENT(client);
}

void Add(EBookClient* client, EContact* contact) {
    GError* error = nullptr;
    if (!e_book_client_add_contact_sync(client, contact, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                        nullptr, &error)) {
        Fail("adding a contact", error);
    }
}

EContactAddress* Address(const char* street, const char* city, const char* region, const char* code,
                         const char* country) {
    EContactAddress* a = e_contact_address_new();
    a->street = g_strdup(street);
    a->locality = g_strdup(city);
    a->region = g_strdup(region);
    a->code = g_strdup(code);
    a->country = g_strdup(country);
    return a;
}

// A person set up field by field, the way the desktop's editor stores one.
EContact* Person(const char* uid, const char* prefix, const char* given, const char* family) {
    EContact* c = e_contact_new();
    e_contact_set(c, E_CONTACT_UID, uid);
    EContactName* name = e_contact_name_new();
    name->prefixes = g_strdup(prefix);
    name->given = g_strdup(given);
    name->family = g_strdup(family);
    e_contact_set(c, E_CONTACT_NAME, name);
    e_contact_name_free(name);
    const std::string full = std::string(given) + " " + family;
    e_contact_set(c, E_CONTACT_FULL_NAME, full.c_str());
    return c;
}

// A member attribute as the desktop's list editor writes it: the member's
// destination exported, under the sub-list it sits in ("0": the list).
EVCardAttribute* Member(EContact* member, const char* parent) {
    EDestination* dest = e_destination_new();
    e_destination_set_contact(dest, member, 0);
    EVCardAttribute* attr = e_vcard_attribute_new(nullptr, EVC_EMAIL);
    e_destination_export_to_vcard_attribute(dest, attr);
    e_vcard_attribute_add_param_with_value(attr, e_vcard_attribute_param_new(EVC_PARENT_CL),
                                           parent);
    g_object_unref(dest);
    return attr;
}

EContact* List(const char* uid, const char* name, const std::vector<EVCardAttribute*>& members) {
    EContact* c = e_contact_new();
    e_contact_set(c, E_CONTACT_UID, uid);
    e_contact_set(c, E_CONTACT_FULL_NAME, name);
    e_contact_set(c, E_CONTACT_FILE_AS, name);
    e_contact_set(c, E_CONTACT_IS_LIST, GINT_TO_POINTER(TRUE));
    e_contact_set(c, E_CONTACT_LIST_SHOW_ADDRESSES, GINT_TO_POINTER(TRUE));
    // e_vcard_append_attribute keeps the members in their order.
    for (EVCardAttribute* attr : members) e_vcard_append_attribute(E_VCARD(c), attr);
    return c;
}

ESource* NewBook(ESourceRegistry* registry, const char* uid, const char* name) {
    GError* error = nullptr;
    ESource* source = e_source_new_with_uid(uid, nullptr, &error);
    if (source == nullptr) Fail("making a source", error);
    e_source_set_display_name(source, name);
    e_source_set_parent(source, "local-stub");
    auto* book = static_cast<ESourceBackend*>(
        e_source_get_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK));
    e_source_backend_set_backend_name(book, "local");
    if (!e_source_registry_commit_source_sync(registry, source, nullptr, &error)) {
        Fail("adding an address book", error);
    }
    g_object_unref(source);
    // The registry's own object for the new book, once it has announced it.
    ESource* known = nullptr;
    if (!WaitFor(
            [&] { return (known = e_source_registry_ref_source(registry, uid)) != nullptr; })) {
        Fail("waiting for the new address book", nullptr);
    }
    return known;
}

}  // namespace

int main() {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (registry == nullptr) Fail("starting the source registry", error);

    ESource* system = e_source_registry_ref_builtin_address_book(registry);
    if (system == nullptr) Fail("finding the system address book", nullptr);
    EBookClient* book = Connect(system);

    EContact* joerg = Person("ruxelab-joerg", "Dr.", "J\xC3\xB6rg", "\xC3\x84rmel");
    e_contact_set(joerg, E_CONTACT_ORG, "\xC3\x84rmel & S\xC3\xB6hne");
    e_contact_set(joerg, E_CONTACT_ORG_UNIT, "Einkauf");
    e_contact_set(joerg, E_CONTACT_TITLE, "Leiter");
    EContactAddress* work =
        Address("Speicherstadt 5", "Hamburg", "Hamburg", "20457", "Deutschland");
    EContactAddress* home = Address("Elbchaussee 9", "Hamburg", "", "22763", "Deutschland");
    e_contact_set(joerg, E_CONTACT_ADDRESS_WORK, work);
    e_contact_set(joerg, E_CONTACT_ADDRESS_HOME, home);
    e_contact_address_free(work);
    e_contact_address_free(home);
    e_contact_set(joerg, E_CONTACT_PHONE_BUSINESS, "+49 40 555 0100");
    e_contact_set(joerg, E_CONTACT_PHONE_HOME, "+49 40 555 0200");
    e_contact_set(joerg, E_CONTACT_PHONE_MOBILE, "+49 171 555 0300");
    e_contact_set(joerg, E_CONTACT_PHONE_BUSINESS_FAX, "+49 40 555 0101");
    e_contact_set(joerg, E_CONTACT_PHONE_HOME_FAX, "+49 40 555 0202");
    e_contact_set(joerg, E_CONTACT_EMAIL_1, "joerg@aermel.example");
    Add(book, joerg);

    // A fax gateway address: the library files it as a device address.
    EContact* bo = Person("ruxelab-bo", "", "Bo", "Berg");
    e_contact_set(bo, E_CONTACT_EMAIL_1, "bo@faxgate.example(FAX#+46 31 700 10 01)");
    e_contact_set(bo, E_CONTACT_PHONE_BUSINESS_FAX, "+46 31 700 10 02");
    Add(book, bo);

    // Only an "other" fax number, which serves as the business fax.
    EContact* carl = Person("ruxelab-carl", "", "Carl", "Cole");
    e_contact_set(carl, E_CONTACT_PHONE_OTHER_FAX, "+1 212 555 0199");
    Add(book, carl);

    // A card as a synchronised online account stores it: a bare TYPE=HOME
    // and a labelled work fax.
    EContact* dana = e_contact_new_from_vcard(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ruxelab-dana\r\nFN:Dana Dahl\r\nN:Dahl;Dana;;;\r\n"
        "TEL;TYPE=HOME:+44 20 7946 0200\r\nitem1.TEL:+44 20 7946 0101\r\n"
        "item1.X-ABLabel:_$!<WorkFax>!$_\r\nEMAIL;TYPE=INTERNET:dana@dahl.example\r\n"
        "END:VCARD\r\n");
    Add(book, dana);

    // Team: two persons and a member whose contact no longer exists.
    EVCardAttribute* gone = e_vcard_attribute_new(nullptr, EVC_EMAIL);
    e_vcard_attribute_add_param_with_value(
        gone, e_vcard_attribute_param_new(EVC_X_DEST_CONTACT_UID), "ruxelab-gone");
    e_vcard_attribute_add_value(gone, "Gone Person <gone@example.invalid>");
    EContact* team = List("ruxelab-team", "Team", {Member(joerg, "0"), gone, Member(bo, "0")});
    Add(book, team);

    // Partners: one person; taken into Everyone by its contact UID.
    EContact* partners = List("ruxelab-partners", "Partners", {Member(dana, "0")});
    Add(book, partners);

    // Everyone: a person, a list named by its contact, and a sub-list the
    // list editor keeps inside the list ("1", holding Bo).
    EDestination* partnersDest = e_destination_new();
    e_destination_set_contact(partnersDest, partners, 0);
    EVCardAttribute* partnersMember = e_vcard_attribute_new(nullptr, EVC_EMAIL);
    e_destination_export_to_vcard_attribute(partnersDest, partnersMember);
    g_object_unref(partnersDest);
    EVCardAttribute* inner = e_vcard_attribute_new(nullptr, EVC_CONTACT_LIST);
    e_vcard_attribute_add_param_with_value(inner, e_vcard_attribute_param_new(EVC_CL_UID), "1");
    e_vcard_attribute_add_param_with_value(inner, e_vcard_attribute_param_new(EVC_PARENT_CL), "0");
    e_vcard_attribute_add_value(inner, "Gateways");
    EContact* everyone = List("ruxelab-everyone", "Everyone",
                              {Member(carl, "0"), partnersMember, inner, Member(bo, "1")});
    Add(book, everyone);

    ESource* extra = NewBook(registry, "ruxelab-extra", "Ruxelab Extra");
    EBookClient* extraBook = Connect(extra);
    EContact* erik = Person("ruxelab-erik", "", "Erik", "Extra");
    e_contact_set(erik, E_CONTACT_PHONE_BUSINESS_FAX, "+45 33 12 34 56");
    Add(extraBook, erik);

    ESource* hidden = NewBook(registry, "ruxelab-hidden", "Ruxelab Hidden");
    EBookClient* hiddenBook = Connect(hidden);
    EContact* hilde = Person("ruxelab-hilde", "", "Hilde", "Hidden");
    e_contact_set(hilde, E_CONTACT_PHONE_BUSINESS_FAX, "+47 22 00 00 00");
    Add(hiddenBook, hilde);
    e_source_set_enabled(hidden, FALSE);
    if (!e_source_write_sync(hidden, nullptr, &error)) Fail("disabling an address book", error);

    for (GObject* o : {G_OBJECT(joerg), G_OBJECT(bo), G_OBJECT(carl), G_OBJECT(dana),
                       G_OBJECT(team), G_OBJECT(partners), G_OBJECT(everyone), G_OBJECT(erik),
                       G_OBJECT(hilde), G_OBJECT(hiddenBook), G_OBJECT(hidden), G_OBJECT(extraBook),
                       G_OBJECT(extra), G_OBJECT(book), G_OBJECT(system), G_OBJECT(registry)}) {
        g_object_unref(o);
    }
    std::printf("seed_contacts: 6 persons and 3 lists stored\n");
    return 0;
}
