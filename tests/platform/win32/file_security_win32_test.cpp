// The access list of the permission step, entry by entry. (Wine keeps file
// security only as Unix mode bits, so the descriptor the library builds is
// what is tested.)
#include "platform/win32/file_security_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file.h"
#include "platform/file_test_util.h"

namespace {

// Builds a system-defined SID inside the object itself, so nothing has to be freed. The alignment
// is needed because a SID holds DWORD fields, while a plain byte array may start at any address.
struct WellKnown {
    alignas(8) unsigned char sid[SECURITY_MAX_SID_SIZE] = {};
    explicit WellKnown(WELL_KNOWN_SID_TYPE type) {
        DWORD size = sizeof sid;
        EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid, &size));
    }
};

TEST(Win32FileSecurity, OwnerHasFullControlUsersReadAndWriteNobodyElseChangesRights) {
    ruxel::platform::SharedFileSecurity security;
    ASSERT_TRUE(security.Valid());
    PSECURITY_DESCRIPTOR descriptor = security.Descriptor();
    ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
    // Both flags start at the opposite of the value expected below, so a call that left them
    // unwritten would fail the test.
    BOOL present = FALSE, defaulted = TRUE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    ASSERT_NE(acl, nullptr) << "a null access list grants everyone everything";
    EXPECT_FALSE(defaulted);
    // Owner and group are not part of the step.
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted));
    EXPECT_EQ(owner, nullptr);

    const WellKnown ownerRights(WinCreatorOwnerRightsSid);
    const WellKnown users(WinBuiltinUsersSid);
    // Exactly two entries, with any other trustee reported as a failure and both flags required at
    // the end, means one entry each: two owner entries would leave sawUsers false.
    ASSERT_EQ(acl->AceCount, 2);
    bool sawOwner = false, sawUsers = false;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(acl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        EXPECT_EQ(allowed->Header.AceFlags, 0) << "inherited or inheritable entry " << i;
        // The SID is stored inline at the end of the entry, so the address of its first DWORD
        // serves as the SID pointer.
        PSID trustee = &allowed->SidStart;
        const ACCESS_MASK mask = allowed->Mask;
        if (EqualSid(trustee, const_cast<unsigned char*>(ownerRights.sid))) {
            sawOwner = true;
            EXPECT_EQ(mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
        } else if (EqualSid(trustee, const_cast<unsigned char*>(users.sid))) {
            sawUsers = true;
            // The masked value is compared with the whole constant because these rights are
            // several bits each; a non-zero test would accept a partial grant.
            EXPECT_EQ(mask & FILE_GENERIC_READ, static_cast<ACCESS_MASK>(FILE_GENERIC_READ));
            EXPECT_EQ(mask & FILE_GENERIC_WRITE, static_cast<ACCESS_MASK>(FILE_GENERIC_WRITE));
            EXPECT_EQ(mask & (WRITE_DAC | WRITE_OWNER), 0u) << "users may change rights";
            // GENERIC_ALL is a bit of its own that would map to full control, so the check for
            // WRITE_DAC and WRITE_OWNER alone would miss it.
            EXPECT_EQ(mask & GENERIC_ALL, 0u);
        } else {
            ADD_FAILURE() << "entry " << i << " is for another trustee";
        }
    }
    EXPECT_TRUE(sawOwner);
    EXPECT_TRUE(sawUsers);
}

TEST(Win32FileSecurity, TheStepNeverFailsAClose) {
    ruxel::test::TempDir dir;
    const std::string path = dir / "card.vcf";
    ruxel::platform::File f;
    ASSERT_EQ(f.Open(path.c_str(), ruxel::platform::FileMode::CreateForWrite), 0);
    f.WriteText("BEGIN:VCARD\n");
    EXPECT_EQ(f.Close(), 0);
    // Reopens the file that now exists and closes it without writing, so the content check below
    // also shows that this mode leaves the bytes alone.
    ASSERT_EQ(f.Open(path.c_str(), ruxel::platform::FileMode::ReadWriteExclusive), 0);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(ruxel::test::ReadBytes(path), "BEGIN:VCARD\r\n");
    ruxel::platform::SharedFileSecurity security;
    EXPECT_FALSE(security.ApplyTo(nullptr));
}

}  // namespace
