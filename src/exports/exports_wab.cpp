// Exports of the external address books. Each checks its handle first; the
// load and the picker then run on the caller's connection, or on a temporary
// one that lives for the call when the caller passes none.
#include <new>

#include "book/addr_book.h"
#include "book/book_io.h"
#include "exports/export_guard.h"
#include "platform/platform.h"
#include "wab/ab_session.h"
#include "wab/contact_import.h"
#include "wab/recipient_picker.h"

using ruxel::Guarded;

namespace {

// Status of any allocation failure that escapes a load or a pick.
constexpr int32_t kImportAllocFailure = RUXEL_E_ALLOC_SEEN_SET;

// Runs body on the caller's connection or, without one, on a temporary
// connection that is closed and destroyed before the call returns. The book
// is attached first; a negative status of the attach ends the call.
template <typename Body>
int32_t WithConnection(AbSession* connection, AddrBook* book, Body&& body) {
    AbSession temporary;
    AbSession& session = connection != nullptr ? *connection : temporary;
    const int32_t attached = session.AttachBook(book);
    if (attached < 0) return attached;
    return body(session);
}

}  // namespace

RUXEL_EXPORT int32_t ruxelInitWAB(AbSession** out, uint32_t labelCount, const char* const* labels) {
    if (out == nullptr) return RUXEL_E_NULL_INIT_WAB;
    *out = nullptr;
    return Guarded(RUXEL_E_ALLOC_SESSION, [&] {
        void* memory = ruxel::platform::BlockAlloc(sizeof(AbSession));
        if (memory == nullptr) return RUXEL_E_ALLOC_SESSION;
        AbSession* session = new (memory) AbSession();
        try {
            session->SetLabels(labelCount, labels);
        } catch (...) {
            session->~AbSession();
            ruxel::platform::BlockFree(memory);
            throw;
        }
        *out = session;
        return RUXEL_OK;
    });
}

RUXEL_EXPORT int32_t ruxelExitWAB(AbSession* connection) {
    if (connection == nullptr) return RUXEL_E_NULL_EXIT_WAB;
    connection->CloseProvider();
    connection->~AbSession();
    ruxel::platform::BlockFree(connection);
    return RUXEL_OK;
}

RUXEL_EXPORT int32_t ruxelCanUseWAB(void) {
    return Guarded(RUXEL_E_WAB_LIBRARY_LOAD, [] {
        AbSession probe;
        int32_t status = probe.OpenProvider();
        if (status == RUXEL_OK) {
            RuxelProvEntry* container = nullptr;
            status = probe.OpenRootContainer(&container);
            if (container != nullptr) container->Ops->Release(container);
        }
        return status;
    });
}

RUXEL_EXPORT int32_t ruxelCanUseMapiAB(uint32_t ignored1, uint32_t ignored2) {
    (void)ignored1;
    (void)ignored2;
    AbSession probe;
    (void)probe;
    return RUXEL_E_MAPI_UNAVAILABLE;
}

RUXEL_EXPORT int32_t ruxelLoadWAB(AbSession* connection, AddrBook* book) {
    if (book == nullptr) return RUXEL_E_NULL_LOAD_WAB;
    return Guarded(kImportAllocFailure, [&] {
        return WithConnection(connection, book, [](AbSession& session) {
            ruxel::ContactImport import(session);
            return import.LoadAll();
        });
    });
}

RUXEL_EXPORT int32_t ruxelLoadMapiAB(AbSession* connection, AddrBook* book) {
    (void)connection;
    if (book == nullptr) return RUXEL_E_NULL_LOAD_MAPI_AB;
    // The MAPI attach touches neither the connection nor the book.
    AbSession temporary;
    (void)temporary;
    return RUXEL_E_MAPI_CONNECT;
}

RUXEL_EXPORT int32_t ruxelOpenWAB(AbSession* connection, AddrBook* book, void* ownerWindow,
                                  const CheckOptions* options, CheckSummary* summary) {
    if (book == nullptr || options == nullptr) return RUXEL_E_NULL_OPEN_WAB;
    return Guarded(kImportAllocFailure, [&] {
        return WithConnection(connection, book, [&](AbSession& session) {
            ruxel::RecipientPicker picker(session);
            return picker.PickRecipients(ownerWindow, *options, summary);
        });
    });
}

RUXEL_EXPORT int32_t ruxelOpenMapiAB(AbSession* connection, AddrBook* book, void* ownerWindow,
                                     const CheckOptions* options, CheckSummary* summary) {
    (void)connection;
    (void)ownerWindow;
    (void)options;
    (void)summary;
    if (book == nullptr) return RUXEL_E_NULL_OPEN_MAPI_AB;
    AbSession temporary;
    (void)temporary;
    return RUXEL_E_MAPI_CONNECT;
}

RUXEL_EXPORT int32_t ruxelSaveWAB(uint32_t ignored, AddrBook* book) {
    (void)ignored;
    if (book == nullptr) return RUXEL_E_NULL_SAVE_WAB;
    if (book->Origin != 1 && book->Origin != 2) return RUXEL_E_SAVE_WAB_NOT_EXTERNAL;
    // The same step as flag 2 of a save. A settings file that cannot be
    // written is reported (-11104 with the last error), not passed over.
    return Guarded(RUXEL_E_FILE_WRITE, [&] { return ruxel::SaveSelectDialList(*book); });
}
