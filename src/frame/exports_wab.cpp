// Exports of the external address books.
#include "book/addr_book.h"
#include "frame/export_guard.h"

// The calls that take a book refuse a null one, each with its own code, while the session pointer
// is tested in ruxelExitWAB alone. The MAPI calls end in fixed errors: one reports MAPI as
// unavailable, and loading and opening report a failed connect once their pointers pass.
RUXEL_EXPORT int32_t ruxelInitWAB(AbSession** out, uint32_t labelCount, const char* const* labels) {
    (void)labelCount;
    (void)labels;
    // Must come before the store below, which writes through out and leaves the caller's session
    // pointer null whatever it held before.
    if (out == nullptr) return RUXEL_E_NULL_INIT_WAB;
    *out = nullptr;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelExitWAB(AbSession* connection) {
    if (connection == nullptr) return RUXEL_E_NULL_EXIT_WAB;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelCanUseWAB(void) { return ruxel::kNotBuiltYet; }

RUXEL_EXPORT int32_t ruxelCanUseMapiAB(uint32_t ignored1, uint32_t ignored2) {
    (void)ignored1;
    (void)ignored2;
    return RUXEL_E_MAPI_UNAVAILABLE;
}

RUXEL_EXPORT int32_t ruxelLoadWAB(AbSession* connection, AddrBook* book) {
    (void)connection;
    if (book == nullptr) return RUXEL_E_NULL_LOAD_WAB;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelLoadMapiAB(AbSession* connection, AddrBook* book) {
    (void)connection;
    // Tested first, so the connect error below also tells the caller that book was not null.
    if (book == nullptr) return RUXEL_E_NULL_LOAD_MAPI_AB;
    return RUXEL_E_MAPI_CONNECT;
}

RUXEL_EXPORT int32_t ruxelOpenWAB(AbSession* connection, AddrBook* book, void* ownerWindow,
                                  const CheckOptions* options, CheckSummary* summary) {
    (void)connection;
    (void)ownerWindow;
    (void)summary;
    // options is required here, whereas ruxelOpenMapiAB takes a null one.
    if (book == nullptr || options == nullptr) return RUXEL_E_NULL_OPEN_WAB;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelOpenMapiAB(AbSession* connection, AddrBook* book, void* ownerWindow,
                                     const CheckOptions* options, CheckSummary* summary) {
    (void)connection;
    (void)ownerWindow;
    (void)options;
    (void)summary;
    if (book == nullptr) return RUXEL_E_NULL_OPEN_MAPI_AB;
    return RUXEL_E_MAPI_CONNECT;
}

RUXEL_EXPORT int32_t ruxelSaveWAB(uint32_t ignored, AddrBook* book) {
    (void)ignored;
    if (book == nullptr) return RUXEL_E_NULL_SAVE_WAB;
    // Reads the book, so it has to stay after the null test. An Origin of 1 or 2 passes; 0 or 3,
    // for example, gets the not-external code.
    if (book->Origin != 1 && book->Origin != 2) return RUXEL_E_SAVE_WAB_NOT_EXTERNAL;
    return ruxel::kNotBuiltYet;
}
