// Exports of the speed-dial table and its file.
#include "book/addr_book.h"
#include "frame/export_guard.h"

// Each entry point refuses a null book, and those that take a second pointer test it in the same
// condition. The code returned therefore names the call, not the argument that was null. Slot and
// member numbers have no influence on the result.
RUXEL_EXPORT int32_t ruxelLoadSpeedDial(AddrBook* book) {
    if (book == nullptr) return RUXEL_E_NULL_LOAD_SPEED_DIAL;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelSaveSpeedDial(AddrBook* book) {
    if (book == nullptr) return RUXEL_E_NULL_SAVE_SPEED_DIAL;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelSetSpeedDialFromIndexData(AddrBook* book, uint32_t slot,
                                                    const SelectDialData* entry) {
    (void)slot;
    // A null entry is an error and does not count as a request to empty the slot;
    // ruxelDeleteSpeedDial is the call that takes no entry.
    if (book == nullptr || entry == nullptr) return RUXEL_E_NULL_SET_SPEED_DIAL;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelDeleteSpeedDial(AddrBook* book, uint32_t slot) {
    (void)slot;
    if (book == nullptr) return RUXEL_E_NULL_DELETE_SPEED_DIAL;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelGetSpeedDialDataNum(AddrBook* book, uint32_t slot, int32_t* count) {
    (void)slot;
    // On this refusal count keeps the caller's value, so the return code has to be looked at
    // before the number.
    if (book == nullptr || count == nullptr) return RUXEL_E_NULL_GET_SPEED_DIAL_DATA_NUM;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelGetSpeedDialInfo(AddrBook* book, uint32_t slot, SpeedDialInfo* info) {
    (void)slot;
    if (book == nullptr || info == nullptr) return RUXEL_E_NULL_GET_SPEED_DIAL_INFO;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelGetSpeedDialData(AddrBook* book, uint32_t slot, uint32_t member,
                                           SpeedDialData* data) {
    (void)slot;
    (void)member;
    if (book == nullptr || data == nullptr) return RUXEL_E_NULL_GET_SPEED_DIAL_DATA;
    return ruxel::kNotBuiltYet;
}
