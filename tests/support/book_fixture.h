// Helpers the unit tests share: books built from short descriptions.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ruxelab.h"

inline std::ostream& operator<<(std::ostream& os, const SelectDialData& e) {
    return os << "{" << e.Index << "," << e.Kind << "}";
}

inline bool operator==(const SelectDialData& a, const SelectDialData& b) {
    return a.Index == b.Index && a.Kind == b.Kind;
}

namespace ruxel::test {

// A public-part address with the given name, fax number and e-mail address.
AddrData MakeAddress(const std::string& name, const std::string& fax = "",
                     const std::string& email = "", uint16_t sendMode = 0,
                     const std::string& device = "");
GroupData MakeGroup(const std::string& name, const std::vector<uint32_t>& members);

// Owns a book for the length of a test.
class BookHandle {
 public:
    BookHandle();
    ~BookHandle();
    BookHandle(const BookHandle&) = delete;
    BookHandle& operator=(const BookHandle&) = delete;
    AddrBook* get() const { return book_; }
    operator AddrBook*() const { return book_; }

 private:
    AddrBook* book_ = nullptr;
};

int32_t AddrCount(AddrBook* book);
int32_t GroupCount(AddrBook* book);
int32_t SelectDialCount(AddrBook* book);
int32_t MemberCount(AddrBook* book);
std::vector<uint32_t> Members(AddrBook* book);
std::vector<uint32_t> GroupMembers(AddrBook* book, uint32_t group);
std::vector<SelectDialData> SelectDial(AddrBook* book);
std::vector<std::string> AddressNames(AddrBook* book);

}  // namespace ruxel::test
