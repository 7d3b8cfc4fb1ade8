// The connection to the external address-book provider behind a connection
// handle: it finds, loads and opens the provider, ties it to the one book
// that receives imports and picks, keeps the provider's objects and gives
// them back, and holds the caller's three view labels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/library.h"
#include "ruxelab.h"
#include "ruxelab_provider.h"
#include "wab/seen_set.h"

// Global so that it is the type the public header declares opaquely.
struct AbSession {
 public:
    AbSession() = default;
    AbSession(const AbSession&) = delete;
    AbSession& operator=(const AbSession&) = delete;
    // Closes the provider; the labels and the seen set go with the object.
    ~AbSession();

    // Copies label i (i below the low 16 bits of count, and below 3) from
    // labels[i]; a null element leaves that label as it was.
    void SetLabels(uint32_t count, const char* const* labels);
    // Empties the book and makes it read-only (Origin 1), then opens the
    // provider unless it is open already.
    int32_t AttachBook(AddrBook* book);
    // Loads the provider library and opens it.
    int32_t OpenProvider();
    // Opens the personal address book. The object is handed to the caller
    // (who releases it) whenever one came back, also with a failure status.
    int32_t OpenRootContainer(RuxelProvEntry** container);
    // Gives back every provider object and unloads the library; may run any
    // number of times.
    void CloseProvider();
    void FreeProviderBuffer(void* buffer);
    // Gives back each row's values, then the list itself.
    void FreeRowList(RuxelRowSet* list);

    // Members, in this order.
    ruxel::platform::LoadedLibrary* ProviderLibrary = nullptr;
    int32_t Opened = 0;
    RuxelWabOpenFunction OpenEntryPoint = nullptr;
    RuxelProvAddrBook* ProviderBook = nullptr;
    RuxelProvWab* ProviderObject = nullptr;
    RuxelRowSet* LastPick = nullptr;
    AddrBook* TargetBook = nullptr;
    ruxel::SeenSet SeenSet;
    std::string Labels[3];
    int32_t PickerMode = 0;
    int32_t ThirdWell = 0;
};
