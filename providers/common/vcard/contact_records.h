// A contact as the address records the library builds from a person of an
// address-book provider: a business record (company, department, title,
// business address and fax) and a home record (home address and fax), both
// with the name, the honorific, the three voice numbers and the e-mail
// address, each text cut to its field's kept length on a UTF-8 character
// boundary with the field's TruncFlags bit set when it was cut. The text
// stays UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contact.h"
#include "ruxelab.h"

namespace vcarddir {

// Whether an e-mail address carries a fax part and so is a device address
// (the library's destination checker decides this); null: never.
using DeviceAddressTest = bool (*)(std::string_view address);

struct WorkingRecords {
    AddrData business;
    AddrData home;
};

WorkingRecords MakeWorkingRecords(const Contact& contact, DeviceAddressTest isDevice = nullptr);

// The labels of the business fax, home fax and mail views.
using ViewLabels = std::array<std::string, 3>;

// The views a full load stores for a person, in this order: the business
// fax view (SendMode fax) when it has a business fax number, the home fax
// view (SendMode home fax) when it has a home fax number, the mail view (the
// business record with SendMode e-mail, or device when the filter allows
// only that) when sendFilter (RUXEL_FILTER_*) lets its address through.
// Each view carries its label as AltName and shows it. A contact without a
// fax number and without a usable mail address gives no view.
std::vector<AddrData> LoadViews(const Contact& contact, uint32_t sendFilter,
                                const ViewLabels& labels, DeviceAddressTest isDevice = nullptr);

// One record for every contact, also one without any fax number: the
// business record with the business fax number, else the home fax number,
// as FaxNumber, and SendMode fax when there is a fax number, else e-mail,
// else device, else none. Phones and e-mail are kept in every case.
AddrData WholeContactRecord(const Contact& contact, DeviceAddressTest isDevice = nullptr);

}  // namespace vcarddir
