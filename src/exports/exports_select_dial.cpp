// Exports of the select-dial list.
#include "book/addr_book.h"
#include "exports/export_guard.h"

// Lets C callers count, read, replace, append and delete the entries of the book's select-dial
// list. The count is read directly from the book, while the other calls hand index and record to
// the matching book method and return its status. The three that change the list first ask whether
// the book is read-only.
RUXEL_EXPORT int32_t ruxelGetSelectDialDataNum(AddrBook* book, int32_t* count) {
    if (book == nullptr || count == nullptr) return RUXEL_E_NULL_GET_SELECT_DIAL_DATA_NUM;
    *count = static_cast<int32_t>(book->SelectDialCount);
    return RUXEL_OK;
}

RUXEL_EXPORT int32_t ruxelGetSelectDialData(AddrBook* book, uint32_t index, SelectDialData* out) {
    if (book == nullptr || out == nullptr) return RUXEL_E_NULL_GET_SELECT_DIAL_DATA;
    return book->GetSelectDial(index, out);
}

RUXEL_EXPORT int32_t ruxelSetSelectDialData(AddrBook* book, uint32_t index,
                                            const SelectDialData* in) {
    if (book == nullptr || in == nullptr) return RUXEL_E_NULL_SET_SELECT_DIAL_DATA;
    // Each changing call has its own read-only code, so the status alone tells which one was
    // refused.
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_SET_SELECT_DIAL_DATA;
    return book->SetSelectDial(index, in);
}

RUXEL_EXPORT int32_t ruxelAddSelectDialData(AddrBook* book, const SelectDialData* in) {
    if (book == nullptr || in == nullptr) return RUXEL_E_NULL_ADD_SELECT_DIAL_DATA;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_ADD_SELECT_DIAL_DATA;
    return book->AddSelectDial(in);
}

RUXEL_EXPORT int32_t ruxelDeleteSelectDialData(AddrBook* book, uint32_t index) {
    if (book == nullptr) return RUXEL_E_NULL_DELETE_SELECT_DIAL_DATA;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_DELETE_SELECT_DIAL_DATA;
    return book->DeleteSelectDial(index);
}
