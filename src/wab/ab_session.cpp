#include "wab/ab_session.h"

#include "book/addr_book.h"
#include "common/library_state.h"

namespace {

// Fallback name of the provider library when the setting names none; a bare
// name, searched on the dynamic loader's own path.
constexpr const char* kDefaultProviderLibrary = "WAB32.DLL";

}  // namespace

AbSession::~AbSession() { CloseProvider(); }

void AbSession::SetLabels(uint32_t count, const char* const* labels) {
    if (labels == nullptr) return;
    // Only the low 16 bits count: 0x10002 sets two labels at most.
    const uint32_t n = count & 0xFFFFu;
    for (uint32_t i = 0; i < n && i < 3; ++i) {
        if (labels[i] != nullptr) Labels[i] = labels[i];
    }
}

int32_t AbSession::AttachBook(AddrBook* book) {
    if (book == nullptr) return RUXEL_E_SESSION_NO_BOOK;
    TargetBook = book;
    // Before the provider is opened: the book is emptied and read-only even
    // when opening fails.
    book->SetOrigin(1);
    // With the provider open already, only the target book changes.
    if (Opened) return RUXEL_OK;
    const int32_t status = OpenProvider();
    if (status == RUXEL_OK) Opened = 1;
    return status;
}

int32_t AbSession::OpenProvider() {
    using ruxel::platform::SystemFamily;
    const ruxel::platform::SystemVersion version = ruxel::platform::QuerySystemVersion();
    if (version.family == SystemFamily::WindowsNt && (version.major == 3 || version.major == 4)) {
        return RUXEL_E_WAB_UNSUPPORTED_SYSTEM;
    }

    // A setting that cannot be trusted counts as none; the caller learns why
    // from the last error.
    const ruxel::platform::ProviderSetting setting = ruxel::platform::ReadProviderLibrarySetting();
    if (setting.refusal != 0) ruxel::SetLastError(setting.refusal);
    const std::string name =
        setting.library.empty() ? std::string(kDefaultProviderLibrary) : setting.library;
    ProviderLibrary =
        ruxel::platform::LoadSharedLibrary(ruxel::platform::PlatformLibraryName(name));
    if (ProviderLibrary == nullptr) return RUXEL_E_WAB_LIBRARY_LOAD;

    void* entry = ruxel::platform::LibrarySymbol(ProviderLibrary, RUXEL_PROVIDER_ENTRY_NAME);
    if (entry == nullptr) {
        CloseProvider();
        return RUXEL_E_WAB_NO_ENTRY_POINT;
    }
    OpenEntryPoint = reinterpret_cast<RuxelWabOpenFunction>(entry);

    // Both objects are needed from here on: a provider that reports success
    // without them failed as well.
    // A provider that fails may leave the reason in the OS error.
    ruxel::platform::ClearOsError();
    if (OpenEntryPoint(&ProviderBook, &ProviderObject, nullptr, 0) != 0 ||
        ProviderBook == nullptr || ProviderObject == nullptr) {
        const int32_t reason = ruxel::platform::LastOsError();
        CloseProvider();
        if (reason != 0) ruxel::SetLastError(reason);
        return RUXEL_E_WAB_OPEN;
    }
    return RUXEL_OK;
}

int32_t AbSession::OpenRootContainer(RuxelProvEntry** container) {
    *container = nullptr;
    if (ProviderBook == nullptr) return RUXEL_E_WAB_NO_PAB_ID;
    uint32_t idSize = 0;
    uint8_t* id = nullptr;
    const int32_t got = ProviderBook->Ops->GetPAB(ProviderBook, &idSize, &id);
    if (got != RUXEL_PROV_OK || id == nullptr || idSize == 0) {
        // A failed call may still have set id, and FreeProviderBuffer accepts null, so id is
        // handed back without a test.
        FreeProviderBuffer(id);
        return RUXEL_E_WAB_NO_PAB_ID;
    }
    uint32_t type = 0;
    const int32_t opened = ProviderBook->Ops->OpenEntry(ProviderBook, idSize, id, nullptr,
                                                        MAPI_BEST_ACCESS, &type, container);
    // Freed before the result is looked at, so that no return below can skip it.
    FreeProviderBuffer(id);
    if (opened != RUXEL_PROV_OK || *container == nullptr) return RUXEL_E_WAB_PAB_OPEN;
    if (type != RUXEL_OBJ_CONTAINER) return RUXEL_E_ROOT_NOT_CONTAINER;
    return RUXEL_OK;
}

void AbSession::CloseProvider() {
    // The last pick goes first, while ProviderObject is still there to free its buffers. The
    // library goes last, since the objects' functions may lie in its code.
    if (LastPick != nullptr) {
        FreeRowList(LastPick);
        LastPick = nullptr;
    }
    if (ProviderBook != nullptr) {
        ProviderBook->Ops->Release(ProviderBook);
        ProviderBook = nullptr;
    }
    if (ProviderObject != nullptr) {
        ProviderObject->Ops->Release(ProviderObject);
        ProviderObject = nullptr;
    }
    OpenEntryPoint = nullptr;
    if (ProviderLibrary != nullptr) {
        ruxel::platform::UnloadSharedLibrary(ProviderLibrary);
        ProviderLibrary = nullptr;
    }
    // A failed open that ends here also drops the book AttachBook has just set.
    TargetBook = nullptr;
    Opened = 0;
}

void AbSession::FreeProviderBuffer(void* buffer) {
    if (buffer == nullptr || ProviderObject == nullptr) return;
    ProviderObject->Ops->FreeBuffer(ProviderObject, buffer);
}

void AbSession::FreeRowList(RuxelRowSet* list) {
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->RowCount; ++i) {
        RuxelRow* rows = list->Rows;
        // Each row's values are a buffer of their own, reached through the list, so the list
        // itself must be freed last.
        FreeProviderBuffer(rows[i].Values);
    }
    FreeProviderBuffer(list);
}
