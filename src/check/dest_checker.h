// The destination checker of a book: classifies fax numbers and e-mail
// addresses, checks addresses and group names against the options in force,
// and collects every destination that cannot be used into four lists of
// display labels (each label followed by "\n"):
//   list 0  the selected channel holds an unusable text
//   list 1  the selected channel is empty, or no channel was selected
//   list 2  the selected channel is too long or was cut on input
//   list 3  group names holding "[", "]" or ";"
//
// Every piece works on a checker of its own as well as on a book's: a check
// run is Reset, SetOptions, any number of CheckAddress / CheckGroupName, then
// FillSummary. Classify reads no state at all.
#pragma once

#include <cstdint>
#include <string_view>

#include "check/label_list.h"
#include "ruxelab.h"

namespace ruxel {

class DestChecker {
 public:
    // What Classify finds a text to be.
    enum TextClass : int32_t {
        kUnusable = 0,      // none of the below (also the empty text)
        kFaxNumber = 1,     // only digits, "-+()*!#" and spaces
        kEmail = 2,         // one "@" followed only by letters, digits, ".-_"
        kEmailWithFax = 3,  // an e-mail address, then "(FAX#" phone chars ")"
    };

    static constexpr uint32_t kListCount = 4;

    // Options at Size 16, UseSendMode 0, PrefixLength 0, MaxDestinations 50;
    // lists and counters empty.
    DestChecker();
    DestChecker(const DestChecker&) = delete;
    DestChecker& operator=(const DestChecker&) = delete;
    ~DestChecker();

    // Classifies one text. Spaces (0x20 only) are dropped and at most the
    // first 998 kept bytes are examined; the text ends at its first zero
    // byte or at the end of the view, whichever comes first. Bytes of 0x80
    // and above belong to no character class. Safe for any input.
    static TextClass Classify(std::string_view text);

    // Empties the four lists and sets ValidCount and the four counts to 0;
    // the options stay.
    void Reset();
    // Copies the smaller of 16 and options.Size bytes of the caller's record
    // over the stored options (reading no further than that), then sets the
    // stored Size back to 16. A null pointer changes nothing.
    void SetOptions(const CheckOptions* options);
    const CheckOptions& Options() const { return options_; }

    // Checks one stored address: computes its result word (RUXEL_CHECK_*),
    // stores it in entry->CheckFlags, lists its label and returns true when
    // the address passes (it then counts in ValidCount). A null entry only
    // adds 1 to ValidCount and returns false: that is how destinations that
    // have no record of their own are counted.
    bool CheckAddress(AddrData* entry);
    // Counts n destinations that have no record (n calls of
    // CheckAddress(nullptr)); ValidCount wraps as a 32-bit count.
    void CountUnchecked(uint32_t n);
    // True when the name holds none of "]", "[", ";" as a character of the
    // system code page (the trail byte of a double-byte character never
    // matches); otherwise the name goes to list 3 and the result is false.
    // The name ends at its first zero byte.
    bool CheckGroupName(std::string_view name);

    // Writes the five summary words; a null pointer writes nothing.
    void FillSummary(CheckSummary* summary) const;
    // Copies list listType into buffer: all bufferSize bytes are zeroed
    // first; a type above 3 leaves them so; otherwise at most bufferSize - 1
    // bytes of the list are copied, never ending on part of a character, and
    // every line feed becomes a zero byte. A null buffer writes nothing.
    void GetList(uint32_t listType, char* buffer, uint32_t bufferSize) const;

    uint32_t ValidCount() const { return validCount_; }
    uint32_t Count(uint32_t list) const { return list < kListCount ? counts_[list] : 0; }
    std::string_view ListText(uint32_t list) const;
    // False when a label could not be appended since the last Reset (out of
    // memory): the lists then lack labels that their counts include.
    bool ListsComplete() const { return listsComplete_; }

 private:
    // Appends label + "\n" to a list and counts it, also when the list
    // cannot grow (ListsComplete then turns false).
    void AddLabel(uint32_t list, std::string_view label);

    CheckOptions options_{};
    uint32_t validCount_ = 0;
    LabelList lists_[kListCount];
    uint32_t counts_[kListCount] = {};
    bool listsComplete_ = true;
};

}  // namespace ruxel
