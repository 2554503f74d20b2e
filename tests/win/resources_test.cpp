// The resources every program with the window carries: the About item's text, the version
// and the manifest, read back from the running program as Windows reads them.
#include <gtest/gtest.h>

#include "windows_api.h"

#include <string>
#include <vector>

#include "resource.h"
#include "wide_text.h"
#include "win_test_support.h"
#include "window_texts.h"

namespace wintest {
namespace {

std::wstring ModulePath() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

TEST(Resources, AboutItemTextIsTheCoresInJapanese) {
    EXPECT_EQ(hushtail::win::ResourceString(IDS_ABOUTBOX), Wide(hushtail::texts::kAboutItem));
    EXPECT_TRUE(hushtail::win::ResourceString(4711).empty());
}

TEST(Resources, VersionNamesTheProgramInJapanese) {
    const std::wstring path = ModulePath();
    DWORD ignored = 0;
    std::vector<char> info(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(
        ::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000002u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000002u);

    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 1200);

    const std::vector<std::pair<const wchar_t*, const wchar_t*>> values = {
        {L"FileDescription", L"DSF_Hushtail"},
        {L"ProductName", L"DSF_Hushtail"},
        {L"FileVersion", L"1.0.0.2"},
        {L"ProductVersion", L"1.0.0.2"},
        {L"OriginalFilename", L"dsf-hushtail.exe"},
    };
    for (const auto& [name, expected] : values) {
        wchar_t* value = nullptr;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        ASSERT_TRUE(
            ::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
            << name;
        EXPECT_EQ(std::wstring(value), expected);
    }
}

// What the manifest asks of Windows: version 6 of the common controls, per-monitor DPI
// awareness, long paths and the user's own rights.
TEST(Resources, ManifestAsksForTheThemedControlsDpiAwarenessAndLongPaths) {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    const std::string manifest(data, ::SizeofResource(module, found));
    for (const char* part : {
             R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
             ">PerMonitorV2</dpiAwareness>",
             ">true/pm</dpiAware>",
             ">true</longPathAware>",
             R"(level="asInvoker")",
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace wintest
