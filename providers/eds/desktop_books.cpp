#include "desktop_books.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "contact_reader.h"
#include "server_call.h"

namespace edsprov {

namespace {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

struct ContactListFree {
    // Frees the list's nodes and also drops the reference it holds on each contact.
    void operator()(GSList* list) const { g_slist_free_full(list, g_object_unref); }
};

std::string TextOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// The books to read: the system address book (when the registry has one),
// then the other enabled ones by name and UID.
std::vector<Ref<ESource>> BooksToRead(ESourceRegistry* registry, ESource* system) {
    std::vector<Ref<ESource>> books;
    if (system != nullptr) books.emplace_back(static_cast<ESource*>(g_object_ref(system)));
    std::vector<Ref<ESource>> others;
    GList* enabled = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    for (GList* l = enabled; l != nullptr; l = l->next) {
        auto* source = static_cast<ESource*>(l->data);
        if (system != nullptr && e_source_equal(source, system)) continue;
        others.emplace_back(static_cast<ESource*>(g_object_ref(source)));
    }
    g_list_free_full(enabled, g_object_unref);
    const auto key = [](const Ref<ESource>& s) {
        return std::make_tuple(TextOf(e_source_get_display_name(s.get())),
                               TextOf(e_source_get_uid(s.get())));
    };
    std::sort(others.begin(), others.end(),
              [&](const Ref<ESource>& a, const Ref<ESource>& b) { return key(a) < key(b); });
    for (Ref<ESource>& other : others) books.push_back(std::move(other));
    return books;
}

// The query that every contact matches.
std::string MatchAll() {
    EBookQuery* query = e_book_query_any_field_contains("");
    char* sexp = e_book_query_to_string(query);
    e_book_query_unref(query);
    std::string text = sexp != nullptr ? sexp : "";
    g_free(sexp);
    return text;
}

// One book's contacts; false when the book cannot be opened or read.
bool ReadBook(ESource* source, GCancellable* cancellable, BookContents& out) {
    GError* error = nullptr;
    // (guint32) -1: do not wait for a remote book to come online; its
    // offline copy is read as it is.
    Ref<EClient> client(
        e_book_client_connect_sync(source, static_cast<guint32>(-1), cancellable, &error));
    if (client == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GSList* found = nullptr;
    const gboolean ok = e_book_client_get_contacts_sync(
        E_BOOK_CLIENT(client.get()), MatchAll().c_str(), &found, cancellable, &error);
    // Takes over the list before the result is tested, so that it is freed on failure too.
    std::unique_ptr<GSList, ContactListFree> contacts(found);
    g_clear_error(&error);
    if (!ok) return false;
    out.sourceUid = TextOf(e_source_get_uid(source));
    out.displayName = TextOf(e_source_get_display_name(source));
    for (GSList* c = contacts.get(); c != nullptr; c = c->next) {
        out.contacts.push_back(ReadContact(E_CONTACT(c->data)));
    }
    return true;
}

// Every book's contents; none when the system address book cannot be read
// (or, without one, no book can).
std::optional<std::vector<BookContents>> ReadBooks(ESourceRegistry* registry,
                                                   GCancellable* cancellable) {
    const Ref<ESource> system(e_source_registry_ref_builtin_address_book(registry));
    std::vector<BookContents> books;
    bool systemRead = false;
    for (const Ref<ESource>& source : BooksToRead(registry, system.get())) {
        BookContents book;
        if (!ReadBook(source.get(), cancellable, book)) continue;
        if (source.get() == system.get()) systemRead = true;
        books.push_back(std::move(book));
    }
    if (system != nullptr ? !systemRead : books.empty()) return std::nullopt;
    return books;
}

struct Opened {
    std::shared_ptr<ESourceRegistry> registry;
    std::string error;
};

}  // namespace

std::unique_ptr<DesktopBooks> DesktopBooks::Open(std::string* error) {
    std::optional<Opened> opened =
        CallWithin<Opened>(ServerTimeoutSeconds(), [](GCancellable* cancellable) {
            Opened out;
            GError* failure = nullptr;
            // The session bus first, under the cancellable: the registry's
            // constructor connects to the bus again in a way no cancellable
            // reaches, and then finds this connection made.
            Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &failure));
            if (bus != nullptr) {
                ESourceRegistry* registry = e_source_registry_new_sync(cancellable, &failure);
                if (registry != nullptr) out.registry.reset(registry, g_object_unref);
            }
            if (out.registry == nullptr) {
                out.error = failure != nullptr ? failure->message : "no source registry";
            }
            g_clear_error(&failure);
            return out;
        });
    if (!opened || opened->registry == nullptr) {
        if (error != nullptr) {
            *error = !opened ? "the session bus or the source registry did not answer in time"
                             : opened->error;
        }
        return nullptr;
    }
    return std::unique_ptr<DesktopBooks>(new DesktopBooks(std::move(opened->registry)));
}

std::optional<std::vector<BookContents>> DesktopBooks::ReadAll() {
    using Books = std::optional<std::vector<BookContents>>;
    std::optional<Books> read = CallWithin<Books>(
        ServerTimeoutSeconds(), [registry = registry_](GCancellable* cancellable) {
            return ReadBooks(registry.get(), cancellable);
        });
    if (!read) return std::nullopt;
    return std::move(*read);
}

}  // namespace edsprov
