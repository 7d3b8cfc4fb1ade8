// The text fields of an address as the command line names them, and the
// output of addresses and groups as text and as JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "json_output.h"
#include "ruxelab.h"

namespace ruxcli {

struct TextField {
    std::string_view option;  // "postal-code": the option of "add"
    std::string_view json;    // "postal_code": the key in JSON output
    std::string_view label;   // "postal code": the word in text output
    size_t offset;            // of the field in AddrData
    size_t size;              // bytes of the field, terminator included
};

// The sixteen text fields of the public part of an address, in record order.
std::span<const TextField> AddressFields();

std::string_view FieldText(const AddrData& address, const TextField& field);
// Fills a field; a UsageError when the text does not fit.
void SetField(AddrData& address, const TextField& field, const std::string& text);

// "fax", "email", "device", "none", "home-fax" or "other".
std::string_view SendModeName(uint32_t mode);

// Text fields read as UTF-8 (from a vCard) turned into the process's code
// page, each cut to its field without splitting a character.
void ToProcessCodePage(AddrData& address);

// A speed-dial address is the public part of an AddrData.
AddrData FromSpeedDial(const SpeedDialData& data);

// "Ada Example" or, for an address without a name, "(no name)"; as shown
// (controls escaped).
std::string ShownName(const AddrData& address);

std::string GroupName(const GroupData& group);

// One line: "  [0] Ada Example: fax +44 20 7946 0001, sends by fax".
void PrintAddressLine(std::ostream& out, uint32_t index, const AddrData& address);
// Every field that is set, one per line.
void PrintAddressDetails(std::ostream& out, uint32_t index, const AddrData& address);
// "  group [0] Team: addresses 1, 2, 3".
void PrintGroupLine(std::ostream& out, uint32_t index, const GroupData& group);

// The address and group objects of the JSON schema (docs/cli.md).
Json AddressJson(uint32_t index, const AddrData& address);
Json GroupJson(uint32_t index, const GroupData& group);

}  // namespace ruxcli
