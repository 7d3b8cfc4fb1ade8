// Exports of the speed-dial table and its file. The table is not part of
// the book's contents, so the read-only rule does not apply to it.
#include "book/addr_book.h"
#include "exports/export_guard.h"
#include "speeddial/book_speed_dial.h"

using ruxel::Guarded;

// Works on the speedDial object held inside the book: loading and saving its file, clearing a slot
// and reading a slot's contents. Slot and member numbers are passed on as given, and the status
// comes from the method called. The two file calls run under Guarded, which turns an exception
// into an allocation status for a load and a write status for a save.
RUXEL_EXPORT int32_t ruxelLoadSpeedDial(AddrBook* book) {
    if (book == nullptr) return RUXEL_E_NULL_LOAD_SPEED_DIAL;
    return Guarded(RUXEL_E_ALLOC_SPEED_DIAL, [&] { return book->speedDial.LoadFile(); });
}

RUXEL_EXPORT int32_t ruxelSaveSpeedDial(AddrBook* book) {
    if (book == nullptr) return RUXEL_E_NULL_SAVE_SPEED_DIAL;
    return Guarded(RUXEL_E_FILE_WRITE, [&] { return book->speedDial.SaveFile(); });
}

RUXEL_EXPORT int32_t ruxelSetSpeedDialFromIndexData(AddrBook* book, uint32_t slot,
                                                    const SelectDialData* entry) {
    if (book == nullptr || entry == nullptr) return RUXEL_E_NULL_SET_SPEED_DIAL;
    // Takes the whole book and not just its speedDial, unlike the other calls here.
    return ruxel::SetFromIndexData(*book, slot, *entry);
}

RUXEL_EXPORT int32_t ruxelDeleteSpeedDial(AddrBook* book, uint32_t slot) {
    if (book == nullptr) return RUXEL_E_NULL_DELETE_SPEED_DIAL;
    return book->speedDial.ClearSlot(slot);
}

RUXEL_EXPORT int32_t ruxelGetSpeedDialDataNum(AddrBook* book, uint32_t slot, int32_t* count) {
    if (book == nullptr || count == nullptr) return RUXEL_E_NULL_GET_SPEED_DIAL_DATA_NUM;
    // Starting from 0 gives *count a defined value even if GetMemberCount fails without storing
    // one.
    uint32_t n = 0;
    const int32_t status = book->speedDial.GetMemberCount(slot, &n);
    *count = static_cast<int32_t>(n);
    // The count has been written by now whatever the status, so callers must test the status
    // before relying on it.
    return status;
}

RUXEL_EXPORT int32_t ruxelGetSpeedDialInfo(AddrBook* book, uint32_t slot, SpeedDialInfo* info) {
    if (book == nullptr || info == nullptr) return RUXEL_E_NULL_GET_SPEED_DIAL_INFO;
    return book->speedDial.GetInfo(slot, info);
}

RUXEL_EXPORT int32_t ruxelGetSpeedDialData(AddrBook* book, uint32_t slot, uint32_t member,
                                           SpeedDialData* data) {
    if (book == nullptr || data == nullptr) return RUXEL_E_NULL_GET_SPEED_DIAL_DATA;
    return book->speedDial.GetMember(slot, member, data);
}
