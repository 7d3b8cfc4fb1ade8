/*
 * Reads the address books with blocking library calls, each given the cancellable of a Deadline.
 * Open obtains the source registry, which the object then owns until it is destroyed; ReadAll
 * lists the books from it and passes them one by one to ReadBook, which converts the contacts with
 * ReadContact. Open and ReadAll create one Deadline each, so all books of one ReadAll share a
 * single time limit. Library references are held in smart pointers, so early returns release them.
 */
#include "desktop_books.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>

#include "contact_reader.h"

namespace edsprov {

namespace {

// Cancels a GCancellable when a time limit passes, unless it is destroyed
// first.
class Deadline {
 public:
    explicit Deadline(int seconds) : cancellable_(g_cancellable_new()) {
        // The thread starts in the constructor's body, when the mutex, the condition and the flag
        // it uses already exist.
        watcher_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            // With a predicate, wait_for returns the value of over_, so it is false only when the
            // time ran out first. Spurious wake-ups do not cancel, and a destructor that ran
            // before the wait began is noticed at once.
            if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return over_; })) {
                g_cancellable_cancel(cancellable_);
            }
        });
    }
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The flag is set under the lock so that the watcher cannot miss the notification
            // between testing it and going to sleep.
            over_ = true;
        }
        done_.notify_all();
        // The join must come before the unref, because the watcher may still be using the
        // cancellable.
        watcher_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }

 private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    std::thread watcher_;
};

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

// The books to read: the system address book, then the other enabled ones
// by name and UID.
std::vector<Ref<ESource>> BooksToRead(ESourceRegistry* registry) {
    std::vector<Ref<ESource>> books;
    books.emplace_back(e_source_registry_ref_builtin_address_book(registry));
    // This plain pointer stays good when the vector grows, since only the smart pointers move and
    // not the source itself.
    ESource* system = books.back().get();
    if (system == nullptr) books.clear();
    std::vector<Ref<ESource>> others;
    GList* enabled = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    for (GList* l = enabled; l != nullptr; l = l->next) {
        auto* source = static_cast<ESource*>(l->data);
        // The system book can also be in the list of enabled books; without this test it would be
        // read twice.
        if (system != nullptr && e_source_equal(source, system)) continue;
        // Takes a reference of its own, because freeing the list below drops the one the list
        // holds.
        others.emplace_back(static_cast<ESource*>(g_object_ref(source)));
    }
    g_list_free_full(enabled, g_object_unref);
    const auto key = [](const Ref<ESource>& s) {
        return std::make_tuple(TextOf(e_source_get_display_name(s.get())),
                               TextOf(e_source_get_uid(s.get())));
    };
    // The UID decides between books of the same name, so their order does not depend on the order
    // the registry lists them in.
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

}  // namespace

std::unique_ptr<DesktopBooks> DesktopBooks::Open(std::string* error) {
    Deadline deadline(kTimeoutSeconds);
    GError* failure = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(deadline.cancellable(), &failure);
    if (registry == nullptr) {
        // The message is copied before g_clear_error frees it. The caller may pass no string at
        // all.
        if (error != nullptr) *error = failure != nullptr ? failure->message : "no source registry";
        g_clear_error(&failure);
        return nullptr;
    }
    return std::unique_ptr<DesktopBooks>(new DesktopBooks(registry));
}

DesktopBooks::~DesktopBooks() { g_object_unref(registry_); }

std::vector<BookContents> DesktopBooks::ReadAll() {
    Deadline deadline(kTimeoutSeconds);
    std::vector<BookContents> books;
    for (const Ref<ESource>& source : BooksToRead(registry_)) {
        BookContents book;
        // Once the limit has passed, the cancellable stays cancelled, so the remaining books fail
        // quickly and are left out, while those already read are still returned.
        if (ReadBook(source.get(), deadline.cancellable(), book)) books.push_back(std::move(book));
    }
    return books;
}

}  // namespace edsprov
