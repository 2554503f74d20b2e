// A fresh main window for each test, made from the program's own templates, with boxes the
// test answers, and DSF files written into a folder of its own. Every test starts with the
// system menu's choices off, whatever the user chose, and leaves the user's choices as they
// were.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsf_hushtail_dlg.h"
#include "dsf_writer.h"
#include "resource.h"
#include "settings_store.h"
#include "win_test_support.h"
#include "window_texts.h"

namespace wintest {

namespace fs = std::filesystem;

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const hushtail::win32::SettingsStore settings;
        settings.SetPaddingOnly(false);
        settings.SetGapless(false);
        Open(dialogs);
    }
    void TearDown() override { window.reset(); }

    void Open(hushtail::win32::UserDialogs& boxes, std::vector<fs::path> items = {}) {
        window = std::make_unique<hushtail::win32::CDSF_HushtailDlg>(boxes, std::move(items));
        ASSERT_TRUE(window->Create());
    }

    HWND Main() const { return window->Handle(); }
    HWND Control(int id) const { return ::GetDlgItem(Main(), id); }
    HWND List() const { return Control(IDC_LIST_FILES); }
    HWND Progress() const {
        return FindOwnedDialog(Main(), Wide(hushtail::texts::kProgressCaption));
    }
    HWND Intake() const { return IntakeWindowOf(Main()); }
    // The window's own dialogs, which a BoxAnswerer must not take for boxes.
    std::vector<HWND> OwnDialogs() const { return {Progress(), Intake()}; }
    void Click(int id) const { ::SendMessageW(Control(id), BM_CLICK, 0, 0); }
    // Pumps until the run has ended and its worker is gone.
    bool RunToEnd() const {
        return PumpUntil([this] { return !window->IsRunning(); });
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (const auto& row : Rows(List())) {
            names.push_back(row[0]);
        }
        return names;
    }

    // A stereo DSF file of 9000 bytes of sample data per file, the last zeroTail of them 0x00.
    fs::path WriteDsf(const fs::path& relative, std::size_t zeroTail = 20,
                      std::uint32_t rate = 2822400) {
        dsftest::DsfFixture fixture;
        fixture.sampleRate = rate;
        fixture.sampleData = dsftest::SampleData(kSampleBytes, zeroTail);
        return Write(relative, dsftest::BuildDsf(fixture));
    }
    fs::path Write(const fs::path& relative, const dsftest::Bytes& bytes) {
        // Windows' own separators, as a path from the shell has them.
        const fs::path path = (dir.path() / relative).make_preferred();
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, bytes);
        return path;
    }
    // What the tail mode makes of a file from WriteDsf.
    static dsftest::Bytes Converted(const fs::path& source) {
        return dsftest::Silenced(dsftest::ReadFile(source), kSampleBytes);
    }

    static constexpr std::size_t kSampleBytes = 9000;

    // First, so that it goes last: the user's choices come back after every window has gone.
    SavedChoices savedChoices;
    dsftest::TempDir dir;
    FakeDialogs dialogs;
    std::unique_ptr<hushtail::win32::CDSF_HushtailDlg> window;
};

}  // namespace wintest
