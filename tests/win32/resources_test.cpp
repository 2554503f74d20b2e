// The resources every program with the window carries: the About item's text, the window
// templates' texts and shapes, the version and the manifest, read back from the running
// program as Windows reads them.
#include <gtest/gtest.h>

#include "windows_api.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource.h"
#include "wide_text.h"
#include "win_test_support.h"
#include "window_texts.h"

namespace wintest {
namespace {

// Reads the running module's own resources back and compares them with the core's texts and with
// fixed values. ReadTemplate finds a dialog template and walks it once from front to back through
// a TemplateReader, whose position moves on with each read, so the reads must follow the order of
// the binary layout exactly. What comes out is a DialogTemplate, which the template tests compare
// whole or through ItemTexts. The version and manifest tests take their bytes from Windows calls
// instead. No window is opened here.
std::wstring ModulePath() {
    std::wstring path(32768, L'\0');
    // The call returns the length without the closing null, so the resize cuts the buffer to the
    // path itself; a failure returns 0 and leaves an empty path.
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// A dialog template as the resource compiler wrote it (DLGTEMPLATEEX), read the way
// CreateDialog reads it.
struct TemplateItem {
    DWORD exStyle = 0;
    DWORD style = 0;
    RECT place{};  // in dialog units
    DWORD id = 0;
    std::wstring className;  // a predefined class by its number, as "#130"
    std::wstring text;       // a resource by its number, as "#128"

    bool operator==(const TemplateItem& other) const {
        // RECT has no operator== of its own; it is four LONGs without padding, so comparing its
        // bytes compares its values.
        return exStyle == other.exStyle && style == other.style &&
               std::memcmp(&place, &other.place, sizeof(RECT)) == 0 && id == other.id &&
               className == other.className && text == other.text;
    }
};

struct DialogTemplate {
    DWORD exStyle = 0;
    DWORD style = 0;
    RECT place{};
    std::wstring caption;
    int pointSize = 0;
    std::wstring font;
    std::vector<TemplateItem> items;
};

// A forward-only cursor over bytes it borrows and does not own. It is given no size: the counts
// and closing nulls inside the template alone decide where reading stops.
class TemplateReader {
  public:
    explicit TemplateReader(const BYTE* data) : start_(data), at_(data) {}

    template <typename T>
    T Next() {
        T value{};
        // Copied out rather than read through a cast pointer, since a field may lie at an address
        // that is not aligned for T.
        std::memcpy(&value, at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    RECT Place() {
        // Position and size are stored as 16-bit values, and the sums turn them into edges: x 10
        // and cx 60 give left 10 and right 70.
        const auto x = Next<short>();
        const auto y = Next<short>();
        const auto cx = Next<short>();
        const auto cy = Next<short>();
        return {x, y, x + cx, y + cy};
    }
    std::wstring Text() {
        std::wstring text;
        // The closing null is consumed too, so the next read starts just after the text; an empty
        // text still takes up one character.
        for (wchar_t c = Next<wchar_t>(); c != L'\0'; c = Next<wchar_t>()) {
            text += c;
        }
        return text;
    }
    // A name, nothing (a lone 0), or 0xFFFF and a number.
    std::wstring NameOrNumber() {
        // Only looks at the first word without moving on: when it is not the marker it is already
        // the first character of the name, and Text has to read it again.
        WORD first = 0;
        std::memcpy(&first, at_, sizeof(first));
        if (first != 0xFFFF) {
            return Text();
        }
        // Passes the marker, so that the next word is the number: 0xFFFF followed by 0x0082 gives
        // "#130".
        Next<WORD>();
        return L"#" + std::to_wstring(Next<WORD>());
    }
    void Skip(std::size_t bytes) { at_ += bytes; }
    // Each item starts on a DWORD boundary of the template.
    void AlignToDword() { at_ = start_ + (at_ - start_ + 3) / 4 * 4; }

  private:
    // Kept because alignment counts from the start of the template, not from the address in
    // memory: offset 26 goes up to 28, and 28 stays.
    const BYTE* start_;
    const BYTE* at_;
};

DialogTemplate ReadTemplate(int id) {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
    if (found == nullptr) {
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and an empty template returned before the null handle is used.
        ADD_FAILURE() << "no dialog template " << id;
        return {};
    }
    TemplateReader read(static_cast<const BYTE*>(::LockResource(::LoadResource(module, found))));
    DialogTemplate dialog;
    // A mismatch in these two words is only recorded; both are consumed either way, which keeps
    // the later fields in step.
    EXPECT_EQ(read.Next<WORD>(), 1);  // DLGTEMPLATEEX
    EXPECT_EQ(read.Next<WORD>(), 0xFFFF);
    read.Next<DWORD>();  // help id
    dialog.exStyle = read.Next<DWORD>();
    dialog.style = read.Next<DWORD>();
    const WORD count = read.Next<WORD>();
    dialog.place = read.Place();
    // Menu and class are of no interest, but their length varies, so they have to be read to find
    // where the caption starts.
    read.NameOrNumber();  // menu
    read.NameOrNumber();  // class
    dialog.caption = read.Text();
    // The font fields exist only with this style bit; reading them without it would eat into the
    // first item.
    if ((dialog.style & DS_SETFONT) != 0) {
        dialog.pointSize = read.Next<WORD>();
        read.Skip(sizeof(WORD) + 2 * sizeof(BYTE));  // weight, italic, character set
        dialog.font = read.Text();
    }
    for (WORD i = 0; i < count; ++i) {
        read.AlignToDword();
        TemplateItem item;
        read.Next<DWORD>();  // help id
        item.exStyle = read.Next<DWORD>();
        item.style = read.Next<DWORD>();
        item.place = read.Place();
        item.id = read.Next<DWORD>();
        item.className = read.NameOrNumber();
        item.text = read.NameOrNumber();
        // The count gives the bytes that follow it, so 0 skips nothing.
        read.Skip(read.Next<WORD>());  // creation data
        dialog.items.push_back(item);
    }
    return dialog;
}

// The texts of a template's controls that are texts, in order.
std::vector<std::wstring> ItemTexts(const DialogTemplate& dialog) {
    std::vector<std::wstring> texts;
    for (const TemplateItem& item : dialog.items) {
        // Leaves out controls without a text, such as the output folder's edit, and those that
        // name a resource by number.
        if (!item.text.empty() && item.text[0] != L'#') {
            texts.push_back(item.text);
        }
    }
    return texts;
}

// The templates hold their own copy of the core's texts.
TEST(Resources, TemplatesHoldTheCoresTexts) {
    namespace texts = hushtail::texts;
    struct Expected {
        int id;
        std::string_view caption;
        std::vector<std::string_view> items;
    };
    // Items stand in template order, because the lists are compared element by element: a swapped,
    // missing or added text fails.
    const std::vector<Expected> templates = {
        {IDD_DSF_HUSHTAIL_DIALOG,
         texts::kMainCaption,
         {texts::kRunAll, texts::kDeleteAll, texts::kRun, texts::kDelete, texts::kBrowse,
          texts::kOutputLabel}},
        {IDD_PROGRESS, texts::kProgressCaption, {texts::kAbort}},
        {IDD_INTAKE, texts::kIntakeCaption, {texts::kAbort}},
        {IDD_ABOUTBOX, texts::kAboutCaption, {texts::kAboutVersion, texts::kAboutNotice, "OK"}},
        {IDD_TAIL_PLOT, texts::kTailPlotCaption, {texts::kClose}},
    };
    for (const Expected& expected : templates) {
        const DialogTemplate dialog = ReadTemplate(expected.id);
        EXPECT_EQ(dialog.caption, Wide(expected.caption)) << expected.id;
        std::vector<std::wstring> items;
        for (const std::string_view text : expected.items) {
            items.push_back(Wide(text));
        }
        EXPECT_EQ(ItemTexts(dialog), items) << expected.id;
    }
}

// The intake window is the progress window under its own caption, made hidden and centred
// on the screen, with a bar that runs without an end.
TEST(Resources, IntakeTemplateIsTheProgressTemplateWithABarWithoutAnEnd) {
    const DialogTemplate progress = ReadTemplate(IDD_PROGRESS);
    const DialogTemplate intake = ReadTemplate(IDD_INTAKE);
    EXPECT_EQ(intake.style, progress.style);
    EXPECT_EQ(intake.exStyle, progress.exStyle);
    // One comparison checks two bits: centring must be set and visible must be clear.
    EXPECT_EQ(intake.style & (DS_CENTER | WS_VISIBLE), static_cast<DWORD>(DS_CENTER));
    EXPECT_EQ(std::memcmp(&intake.place, &progress.place, sizeof(RECT)), 0);
    EXPECT_EQ(intake.place.right, 255);
    EXPECT_EQ(intake.place.bottom, 87);
    EXPECT_EQ(intake.pointSize, progress.pointSize);
    EXPECT_EQ(intake.font, progress.font);
    EXPECT_NE(intake.caption, progress.caption);

    // Stops the test on a mismatch, as the loop indexes both lists by one count.
    ASSERT_EQ(intake.items.size(), progress.items.size());
    for (std::size_t i = 0; i < intake.items.size(); ++i) {
        // A copy takes on the one permitted difference, so everything else about the item must
        // match exactly.
        TemplateItem expected = progress.items[i];
        if (expected.id == IDC_PROGRESS_BAR) {
            EXPECT_EQ(expected.style & PBS_MARQUEE, 0u);
            expected.style |= PBS_MARQUEE;
        }
        EXPECT_TRUE(intake.items[i] == expected) << intake.items[i].id;
    }
}

TEST(Resources, AboutItemTextIsTheCoresInJapanese) {
    EXPECT_EQ(hushtail::win32::ResourceString(IDS_ABOUTBOX), Wide(hushtail::texts::kAboutItem));
    EXPECT_TRUE(hushtail::win32::ResourceString(4711).empty());
}

TEST(Resources, VersionNamesTheProgramInJapanese) {
    const std::wstring path = ModulePath();
    DWORD ignored = 0;
    std::vector<char> info(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
    // A size of 0 means that the version resource could not be found, and the calls below need a
    // filled buffer.
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(
        ::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    // The pointers VerQueryValueW hands out lead into info, which must therefore stay alive and
    // unchanged until the end of the test.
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
    // The length is in bytes here: two WORDs, a language and a code page.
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
        // The block is named by the translation pair in hexadecimal: 0x0411, then 1200 as 04B0.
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
    // The resource need not end in a null, so its length comes from SizeofResource.
    const std::string manifest(data, ::SizeofResource(module, found));
    // Looked for as exact pieces of text: the rest of the manifest may change, but spacing, quotes
    // and attribute order within a piece may not.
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
