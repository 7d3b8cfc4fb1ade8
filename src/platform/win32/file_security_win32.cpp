#include "platform/win32/file_security_win32.h"

#include <windows.h>

namespace ruxel::platform {

namespace {

// The well-known identifiers of the two trustees, built from their
// authorities and sub-authorities.
constexpr DWORD kOwnerRightsRid = 4;  // S-1-3-4
constexpr DWORD kUsersRid = DOMAIN_ALIAS_RID_USERS;

// What every user gets: read, write and delete, nothing that changes the
// permissions or the owner.
constexpr DWORD kUsersAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;

}  // namespace

static_assert(sizeof(SECURITY_DESCRIPTOR) <= 64);

SharedFileSecurity::SharedFileSecurity() { valid_ = Build(); }

bool SharedFileSecurity::Build() {
    SID_IDENTIFIER_AUTHORITY creatorAuthority = SECURITY_CREATOR_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    // Both identifiers have at most two sub-authorities.
    alignas(8) unsigned char owner[SECURITY_MAX_SID_SIZE] = {};
    alignas(8) unsigned char users[SECURITY_MAX_SID_SIZE] = {};
    if (!InitializeSid(owner, &creatorAuthority, 1) || !InitializeSid(users, &ntAuthority, 2)) {
        return false;
    }
    *GetSidSubAuthority(owner, 0) = kOwnerRightsRid;
    *GetSidSubAuthority(users, 0) = SECURITY_BUILTIN_DOMAIN_RID;
    *GetSidSubAuthority(users, 1) = kUsersRid;

    auto* acl = reinterpret_cast<ACL*>(acl_);
    auto* descriptor = reinterpret_cast<SECURITY_DESCRIPTOR*>(descriptor_);
    return InitializeAcl(acl, sizeof acl_, ACL_REVISION) &&
           AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, owner) &&
           AddAccessAllowedAce(acl, ACL_REVISION, kUsersAccess, users) &&
           InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE) &&
           IsValidSecurityDescriptor(descriptor);
}

bool SharedFileSecurity::ApplyTo(const char* path) {
    if (!valid_ || path == nullptr) return false;
    return SetFileSecurityA(path, DACL_SECURITY_INFORMATION, descriptor_) != 0;
}

}  // namespace ruxel::platform
