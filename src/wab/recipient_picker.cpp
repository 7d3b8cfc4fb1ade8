/*
 * Shows the provider's address dialog on the personal address book and, once it is confirmed,
 * rebuilds the target book from the chosen rows. The session carries the shared state: the pick,
 * the set of seen entries and the picker settings are stored there before ContactImport runs. The
 * book is emptied only after the dialog succeeds, so the earlier returns leave its content alone.
 */
#include "wab/recipient_picker.h"

#include <cstring>

#include "book/addr_book.h"
#include "common/text.h"
#include "wab/contact_import.h"
#include "wab/provider_refs.h"

namespace ruxel {

namespace {

constexpr std::size_t kTitleSize = 100;
// Same order as the titles; with a WellCount of 2 the last one is not used.
constexpr uint32_t kWellTypes[3] = {MAPI_TO, MAPI_CC, MAPI_BCC};

}  // namespace

int32_t RecipientPicker::PickRecipients(void* ownerWindow, const CheckOptions& options,
                                        CheckSummary* summary) {
    char titles[3][kTitleSize] = {};
    for (int i = 0; i < 3; ++i) {
        BoundedCopy(titles[i], std::string_view(session_.Labels[i]), kTitleSize - 1);
    }
    // Cleared before the first return, so a caller sees zeros on failure or cancelling too.
    if (summary != nullptr) std::memset(summary, 0, sizeof *summary);
    if (!session_.Opened || session_.TargetBook == nullptr) return RUXEL_E_PICKER_NOT_OPEN;

    RuxelProvAddrBook* provider = session_.ProviderBook;
    ProviderBuffer<uint8_t> pabId(session_);
    uint32_t pabIdSize = 0;
    if (provider->Ops->GetPAB(provider, &pabIdSize, pabId.Out()) != RUXEL_PROV_OK ||
        pabId.Get() == nullptr || pabIdSize == 0) {
        return RUXEL_E_WAB_PICKER_NO_PAB_ID;
    }

    const char* const titleList[3] = {titles[0], titles[1], titles[2]};
    ADRPARM params{};
    params.ContainerIdSize = pabIdSize;
    params.ContainerId = pabId.Get();
    params.Flags = DIALOG_MODAL;
    params.WellCount = options.UseSendMode ? 3 : 2;
    params.FocusedWell = 0;
    params.WellTitles = titleList;
    params.WellTypes = kWellTypes;
    if (provider->Ops->Address(provider, ownerWindow, &params, &session_.LastPick) !=
        RUXEL_PROV_OK) {
        return RUXEL_PICKER_CANCELLED;  // nothing taken; the book stays as it was
    }

    AddrBook& book = *session_.TargetBook;
    book.Reset();
    book.checker.Reset();
    book.checker.SetOptions(&options);
    // The set holds positions in the content just dropped; keeping them would make new entries
    // look like repeats of entries that are gone.
    session_.SeenSet.Clear();
    session_.PickerMode = 1;
    session_.ThirdWell = static_cast<int32_t>(options.UseSendMode);
    int32_t lost = RUXEL_OK;
    // With no row set the book simply stays empty, and the summary is still filled.
    if (const RuxelRowSet* picked = session_.LastPick) {
        ContactImport import(session_);
        const RuxelRow* rows = RowsOf(*picked);
        // Every chosen person before any chosen list.
        for (uint32_t i = 0; i < picked->RowCount; ++i) {
            import.ImportEntry(&rows[i], nullptr, true, kViewBusinessFax, true, false);
        }
        for (uint32_t i = 0; i < picked->RowCount; ++i) {
            import.ImportEntry(&rows[i], nullptr, true, kViewBusinessFax, false, true);
        }
        lost = import.AllocationFailure();
    }
    // A destination that could not be listed as rejected is lost too.
    if (lost == RUXEL_OK && !book.checker.ListsComplete()) lost = RUXEL_E_ALLOC_CHECK_LIST;
    // Filled even when something was lost, so the caller gets the counts along with the error
    // status.
    book.checker.FillSummary(summary);
    return lost;
}

}  // namespace ruxel
