// Windows half of the permission step: the security descriptor every card
// file gets at its close.
//
// Every user of the machine may read and write a card file, but only its
// owner may change its permissions or its owner. So the descriptor holds an
// explicit access list, never a null one (which would grant everyone
// everything, the rights to change the permissions and the owner included):
//   1. OWNER RIGHTS (S-1-3-4), the file's owner whoever that is: full control;
//   2. BUILTIN\Users (S-1-5-32-545), every user of the machine: read, write
//      and delete (a save replaces the file with a new one, which needs the
//      right to remove the old), and neither WRITE_DAC nor WRITE_OWNER.
// Only the access list is applied; owner and group stay as they are.
#pragma once

#include <cstddef>

namespace ruxel::platform {

class SharedFileSecurity {
 public:
    // Builds the descriptor; Valid() tells whether that worked.
    SharedFileSecurity();
    SharedFileSecurity(const SharedFileSecurity&) = delete;
    SharedFileSecurity& operator=(const SharedFileSecurity&) = delete;

    bool Valid() const { return valid_; }
    // The absolute security descriptor (a SECURITY_DESCRIPTOR) with the
    // access list as its DACL; nullptr when not Valid().
    void* Descriptor() { return valid_ ? descriptor_ : nullptr; }

    // Replaces the access list of the file at path (SetFileSecurityA with
    // DACL_SECURITY_INFORMATION). Returns false on failure, which the file
    // layer ignores.
    bool ApplyTo(const char* path);

 private:
    bool Build();

    bool valid_ = false;
    alignas(8) unsigned char descriptor_[64] = {};
    alignas(8) unsigned char acl_[256] = {};
};

}  // namespace ruxel::platform
