// The DLL's version resource, as installers and the file's properties read
// it: the numbers and strings of the header's version macros, which come
// from the same project version.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ruxelab.h"

#ifndef RUXELAB_DLL
#define RUXELAB_DLL ""
#endif

namespace {

// The constructor copies the whole version block into data_, and Fixed and Text look their values
// up inside that copy, so callers check Found before using either.
class VersionResource {
 public:
    VersionResource() {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(RUXELAB_DLL, &ignored);
        if (size == 0) return;
        data_.resize(size);
        // A failed read empties the buffer again, so that Found reports it just like a DLL without
        // a version resource.
        if (!GetFileVersionInfoA(RUXELAB_DLL, 0, size, data_.data())) data_.clear();
    }
    bool Found() const { return !data_.empty(); }

    // The result points into data_ and is valid only while this object lives; a root block that is
    // missing or shorter than the structure gives null.
    const VS_FIXEDFILEINFO* Fixed() {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(data_.data(), "\\", &value, &length) ||
            length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }
    // A string of the US English, Unicode table ("" when missing).
    std::string Text(const char* name) {
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(data_.data(), path.c_str(), &value, &length) || length == 0) return {};
        return static_cast<const char*>(value);
    }

 private:
    std::vector<char> data_;
};

TEST(DllVersion, TheResourceCarriesTheVersionOfTheBuild) {
    VersionResource resource;
    ASSERT_TRUE(resource.Found()) << GetLastError();
    const VS_FIXEDFILEINFO* fixed = resource.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first: version 1.2.3 gives 0x00010002 here and 0x00030000 for
    // the low half, that is 1.2.3.0.
    const DWORD high = MAKELONG(RUXELAB_VERSION_MINOR, RUXELAB_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, RUXELAB_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    // The string table is stored apart from the fixed numbers and could differ from them, so both
    // are compared with the macros.
    EXPECT_EQ(resource.Text("FileVersion"), RUXELAB_VERSION_STRING);
    EXPECT_EQ(resource.Text("ProductVersion"), RUXELAB_VERSION_STRING);
    EXPECT_EQ(resource.Text("OriginalFilename"), "ruxelab.dll");
    EXPECT_EQ(resource.Text("InternalName"), "ruxelab");
    // Wording is left open here; a missing string reads as "" and fails.
    EXPECT_NE(resource.Text("FileDescription"), "");
    EXPECT_NE(resource.Text("LegalCopyright"), "");
}

}  // namespace
