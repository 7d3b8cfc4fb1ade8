/*
 * Judges addresses and group names one at a time and gathers the failures for a summary.
 * CheckAddress tests all three channels of a record, then lets the options and the send mode pick
 * the one that decides; a failure goes through AddLabel into a list, a pass raises validCount_.
 * FillSummary and GetList only read what has gathered since the last Reset, so they come after the
 * checks of a run.
 */
#include "check/dest_checker.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "platform/platform.h"

namespace ruxel {

namespace {

constexpr uint32_t kDefaultMaxDestinations = 50;
// A fax number may hold this many characters, the dialling prefix included.
constexpr uint32_t kMaxFaxLength = 40;

// The text of a selected channel and its three bits.
struct Channel {
    std::string_view text;
    uint32_t unusableBit;
    uint32_t emptyBit;
    uint32_t tooLongBit;
};

}  // namespace

// SetOptions may overwrite only a leading part of the record, so the options need usable values
// from the start.
DestChecker::DestChecker() {
    options_.Size = sizeof(CheckOptions);
    options_.UseSendMode = 0;
    options_.PrefixLength = 0;
    options_.MaxDestinations = kDefaultMaxDestinations;
    Reset();
}

DestChecker::~DestChecker() = default;

void DestChecker::Reset() {
    for (uint32_t k = 0; k < kListCount; ++k) {
        lists_[k].Clear();
        counts_[k] = 0;
    }
    validCount_ = 0;
    listsComplete_ = true;
}

void DestChecker::SetOptions(const CheckOptions* options) {
    if (options == nullptr) return;
    // Options past the caller's Size keep their earlier values, even those of a previous run,
    // because Reset leaves them alone.
    const std::size_t n = std::min<std::size_t>(sizeof(CheckOptions), options->Size);
    std::memcpy(&options_, options, n);
    options_.Size = sizeof(CheckOptions);
}

bool DestChecker::CheckAddress(AddrData* entry) {
    if (entry == nullptr) {
        ++validCount_;
        return false;
    }
    const std::string_view fax = FieldText(entry->FaxNumber);
    const std::string_view email = FieldText(entry->Email);
    const std::string_view device = FieldText(entry->DeviceAddress);
    const uint32_t trunc = entry->TruncFlags;

    // Every channel is tested, whichever one is selected.
    uint32_t word = 0;
    // The prefix shares the 40 characters: with a PrefixLength of 3, 37 characters fit and 38 are
    // too long. A number cut on input counts as too long however short the remainder is.
    if (options_.PrefixLength + static_cast<uint32_t>(fax.size()) > kMaxFaxLength ||
        (trunc & RUXEL_TRUNC_FAX_NUMBER)) {
        word |= RUXEL_CHECK_FAX_TOO_LONG;
    }
    if (trunc & RUXEL_TRUNC_EMAIL) word |= RUXEL_CHECK_EMAIL_CUT;
    if (trunc & RUXEL_TRUNC_DEVICE_ADDRESS) word |= RUXEL_CHECK_DEVICE_CUT;
    if (fax.empty()) word |= RUXEL_CHECK_FAX_EMPTY;
    if (email.empty()) word |= RUXEL_CHECK_EMAIL_EMPTY;
    if (device.empty()) word |= RUXEL_CHECK_DEVICE_EMPTY;
    // Only a text that is present and whole is classified, here and for the other two channels, so
    // a BAD bit never joins the same channel's empty or cut bit.
    if (!(word & (RUXEL_CHECK_FAX_EMPTY | RUXEL_CHECK_FAX_TOO_LONG)) &&
        Classify(fax) != kFaxNumber) {
        word |= RUXEL_CHECK_FAX_BAD;
    }
    if (!(word & (RUXEL_CHECK_EMAIL_EMPTY | RUXEL_CHECK_EMAIL_CUT)) && Classify(email) != kEmail) {
        word |= RUXEL_CHECK_EMAIL_BAD;
    }
    if (!(word & (RUXEL_CHECK_DEVICE_EMPTY | RUXEL_CHECK_DEVICE_CUT))) {
        const TextClass c = Classify(device);
        if (c != kEmail && c != kEmailWithFax) word |= RUXEL_CHECK_DEVICE_BAD;
    }

    // The selected channel decides whether the address is illegal.
    const Channel faxChannel{fax, RUXEL_CHECK_FAX_BAD, RUXEL_CHECK_FAX_EMPTY,
                             RUXEL_CHECK_FAX_TOO_LONG};
    const Channel* selected = nullptr;
    // Declared outside the switch because selected may still point to it afterwards.
    Channel other{};
    std::string_view destination;
    if (options_.UseSendMode == 0) {
        selected = &faxChannel;
    } else {
        switch (entry->SendMode) {
            case RUXEL_SEND_FAX:
            case RUXEL_SEND_HOME_FAX:
                selected = &faxChannel;
                break;
            case RUXEL_SEND_EMAIL:
                other = {email, RUXEL_CHECK_EMAIL_BAD, RUXEL_CHECK_EMAIL_EMPTY,
                         RUXEL_CHECK_EMAIL_CUT};
                selected = &other;
                break;
            case RUXEL_SEND_DEVICE:
                other = {device, RUXEL_CHECK_DEVICE_BAD, RUXEL_CHECK_DEVICE_EMPTY,
                         RUXEL_CHECK_DEVICE_CUT};
                selected = &other;
                break;
            // There is no channel to point at, so the bit is set directly. The destination stays
            // empty, and an address without a name then adds an empty label.
            case RUXEL_SEND_NONE:
                word |= RUXEL_CHECK_SELECTED_EMPTY;
                break;
            default:
                // A send mode this library does not know: nothing to test.
                break;
        }
    }
    // Maps the channel's own bits to the SELECTED bits: an e-mail address cut on input has
    // EMAIL_CUT and now gains SELECTED_TOO_LONG.
    if (selected != nullptr) {
        if (word & selected->unusableBit) word |= RUXEL_CHECK_SELECTED_BAD;
        if (word & selected->emptyBit) word |= RUXEL_CHECK_SELECTED_EMPTY;
        if (word & selected->tooLongBit) word |= RUXEL_CHECK_SELECTED_TOO_LONG;
        destination = selected->text;
    }
    entry->CheckFlags = word;

    const std::string_view name = FieldText(entry->Name);
    const std::string_view label = name.empty() ? destination : name;
    if (word & RUXEL_CHECK_SELECTED_EMPTY) AddLabel(RUXEL_LIST_MISSING_ADDRESS, label);
    if (word & RUXEL_CHECK_SELECTED_BAD) AddLabel(RUXEL_LIST_BAD_ADDRESS, label);
    if (word & RUXEL_CHECK_SELECTED_TOO_LONG) AddLabel(RUXEL_LIST_TOO_LONG, label);

    // Findings on other channels do not fail the address: with UseSendMode 0, a good fax number
    // and no e-mail address, CheckFlags keeps EMAIL_EMPTY and the result is true. A send mode
    // unknown to the switch passes as well.
    if (word &
        (RUXEL_CHECK_SELECTED_BAD | RUXEL_CHECK_SELECTED_EMPTY | RUXEL_CHECK_SELECTED_TOO_LONG)) {
        return false;
    }
    ++validCount_;
    return true;
}

void DestChecker::CountUnchecked(uint32_t n) { validCount_ += n; }

bool DestChecker::CheckGroupName(std::string_view name) {
    const std::size_t zero = name.find('\0');
    // GetList separates labels with zero bytes, so a zero inside a label would look like its end.
    if (zero != std::string_view::npos) name = name.substr(0, zero);
    // Searched by characters: in a double-byte code page a trail byte that
    // looks like "[" does not count.
    const platform::CodePage cp = platform::SystemCodePage();
    const bool forbidden = FindChar(name, ']', 0, cp) != std::string_view::npos ||
                           FindChar(name, '[', 0, cp) != std::string_view::npos ||
                           FindChar(name, ';', 0, cp) != std::string_view::npos;
    if (!forbidden) return true;
    AddLabel(RUXEL_LIST_BAD_GROUP_NAME, name);
    return false;
}

void DestChecker::FillSummary(CheckSummary* summary) const {
    if (summary == nullptr) return;
    std::memset(summary, 0, sizeof *summary);
    // The flags follow the counts, not the texts, so a label lost to a failed Append still shows
    // here.
    if (counts_[RUXEL_LIST_BAD_ADDRESS] > 0) summary->Flags |= RUXEL_SUMMARY_BAD_ADDRESS;
    if (counts_[RUXEL_LIST_MISSING_ADDRESS] > 0) summary->Flags |= RUXEL_SUMMARY_MISSING_ADDRESS;
    if (counts_[RUXEL_LIST_TOO_LONG] > 0) summary->Flags |= RUXEL_SUMMARY_TOO_LONG;
    if (counts_[RUXEL_LIST_BAD_GROUP_NAME] > 0) summary->Flags |= RUXEL_SUMMARY_BAD_GROUP_NAME;
    // A list never exceeds 0xFFFFFFFE bytes (LabelList), so each size fits.
    summary->BadAddressSize = static_cast<uint32_t>(lists_[RUXEL_LIST_BAD_ADDRESS].Size() + 1);
    // Each size includes the final zero that GetList leaves: a list holding "Ann" and "Bob", each
    // with its line feed, has 8 bytes and reports 9.
    summary->MissingAddressSize =
        static_cast<uint32_t>(lists_[RUXEL_LIST_MISSING_ADDRESS].Size() + 1);
    summary->TooLongSize = static_cast<uint32_t>(lists_[RUXEL_LIST_TOO_LONG].Size() + 1);
    summary->BadGroupNameSize = static_cast<uint32_t>(lists_[RUXEL_LIST_BAD_GROUP_NAME].Size() + 1);
    // Reaching the limit is allowed: with MaxDestinations 50, the 51st counted destination sets
    // the flag.
    if (validCount_ > options_.MaxDestinations) summary->Flags |= RUXEL_SUMMARY_TOO_MANY;
}

void DestChecker::GetList(uint32_t listType, char* buffer, uint32_t bufferSize) const {
    if (buffer == nullptr || bufferSize == 0) return;
    std::memset(buffer, 0, bufferSize);
    if (listType >= kListCount) return;
    const std::string_view text = lists_[listType].Text();
    // The byte held back stays zero and ends the text. For "Ann" and "Bob" in a 6-byte buffer, 5
    // bytes are copied: "Ann", its separator and "B".
    const std::size_t n = CharSafePrefix(text, std::size_t{bufferSize} - 1);
    if (n > 0) std::memcpy(buffer, text.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') buffer[i] = '\0';
    }
}

// The view points into the list's own block, so a later label or a Reset can invalidate it.
std::string_view DestChecker::ListText(uint32_t list) const {
    return list < kListCount ? lists_[list].Text() : std::string_view();
}

void DestChecker::AddLabel(uint32_t list, std::string_view label) {
    if (!lists_[list].Append(label)) listsComplete_ = false;
    ++counts_[list];
}

}  // namespace ruxel
