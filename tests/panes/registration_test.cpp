// The component registration in the main window over a scratch profile: the page and its
// folder chooser driven through their controls, runs over folders of test libraries filling the
// output tab, the summary rows and the end sound, and a second run that stops the first.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "dialogs/backup_records.h"
#include "framework/app.h"
#include "ids.h"
#include "maintenance/registration.h"
#include "panes/directory_chooser.h"
#include "panes/registration_output.h"
#include "panes/registration_page.h"
#include "main_window_host.h"
#include "regist_folder.h"
#include "test_support.h"

namespace {

using panes::CRegistOutput;
using test::PumpUntil;

// Every message window shown while it lives is answered with OK; their texts are kept.
struct Messages {
    std::vector<std::wstring> texts;
    std::set<HWND> answered;
    test::ModalWatcher watcher{[this](HWND dlg) {
        if (answered.insert(dlg).second) {
            texts.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
        }
        return false;
    }};
    bool Has(const std::wstring& part) const {
        for (const std::wstring& t : texts)
            if (t.find(part) != std::wstring::npos) return true;
        return false;
    }
};

class RegistrationPaneTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        Open();
        Output().playSound = [this](const std::wstring& file) { sounds.push_back(file); };
    }
    void TearDown() override {
        maintenance::StopRegistration();
        Close();
    }

    CRegistOutput& Output() { return frame->Output().Registration(); }
    int Rows() { return fw::ListView(Output().List()).Count(); }
    std::wstring Cell(int row, int column) { return test::ListText(Output().List(), row, column); }
    panes::CRegistView* Page() { return dynamic_cast<panes::CRegistView*>(frame->Right().Page()); }
    // Starts a run as the page does and waits for its end.
    void Run(const std::wstring& folder) {
        ASSERT_EQ(::SendMessageW(Output().Hwnd(), panes::kMsgRegistStart, 0, reinterpret_cast<LPARAM>(&folder)), 0);
        ASSERT_TRUE(PumpUntil([&] { return !Output().Running(); }, 20000));
    }
    // The three rows that end a run, from `first` on: all files, component files, rows listed.
    void ExpectSummary(int first, int files, int components, int rows) {
        const UINT texts[] = {IDS_REGIST_ALL_FILES, IDS_REGIST_COMPONENTS, IDS_REGIST_ROWS};
        const int numbers[] = {files, components, rows};
        ASSERT_EQ(Rows(), first + 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Cell(first + i, CRegistOutput::kColumnName), fw::LoadText(texts[i])) << i;
            EXPECT_EQ(Cell(first + i, CRegistOutput::kColumnPath), std::to_wstring(numbers[i])) << i;
            EXPECT_EQ(fw::ListView(Output().List()).ItemImage(first + i), CRegistOutput::kPictureProgram) << i;
        }
    }

    std::vector<std::wstring> sounds;
};

TEST_F(RegistrationPaneTest, FolderWithoutLibrariesGivesOnlyTheSummaryAndTheSound) {
    test::RegistFolder folder;
    ASSERT_TRUE(test::WriteTextFile(folder.files / L"readme.txt", "text"));
    ASSERT_TRUE(test::WriteTextFile(folder.files / L"setup.exe", "not run"));
    ASSERT_TRUE(::CreateDirectoryW((folder.files / L"sub").c_str(), nullptr));
    ASSERT_TRUE(folder.Add(L"marker", L"sub\\inner.dll"));
    Run(folder.files.Path());

    ExpectSummary(0, 2, 0, 0);
    EXPECT_FALSE(folder.Registered(L"inner.dll"));
    ASSERT_EQ(sounds.size(), 1u);
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_EQ(sounds[0], std::wstring(windows) + L"\\Media\\notify.wav");
}

TEST_F(RegistrationPaneTest, EachLibraryShowsWhatBecameOfIt) {
    test::RegistFolder folder;
    ASSERT_TRUE(folder.Add(L"marker", L"one.dll"));
    ASSERT_TRUE(folder.Add(L"marker", L"two.ocx"));
    ASSERT_TRUE(folder.Add(L"marker", L"MSXML.DLL"));
    ASSERT_TRUE(folder.Add(L"plain", L"noexport.dll"));
    ASSERT_TRUE(folder.Add(L"fails", L"refuses.dll"));
    ASSERT_TRUE(test::WriteTextFile(folder.files / L"notes.txt", "text"));
    Run(folder.files.Path());

    struct Expected {
        std::wstring result;
        int picture;
        bool marker;
    };
    const std::wstring registered = fw::LoadText(IDS_REGIST_REGISTERED);
    const std::wstring notRegistered = fw::LoadText(IDS_REGIST_NOT_REGISTERED);
    std::map<std::wstring, Expected> expected = {
        {L"one.dll", {registered, CRegistOutput::kPictureLibrary, true}},
        {L"two.ocx", {registered, CRegistOutput::kPictureOther, true}},
        {L"MSXML.DLL", {notRegistered, CRegistOutput::kPictureLibrary, false}},
        {L"noexport.dll", {notRegistered, CRegistOutput::kPictureLibrary, false}},
    };
    ASSERT_EQ(Rows(), 8);
    for (int row = 0; row < 5; ++row) {
        const std::wstring name = Cell(row, CRegistOutput::kColumnName);
        SCOPED_TRACE(test::Utf8(name));
        EXPECT_EQ(Cell(row, CRegistOutput::kColumnPath), folder.files / name);
        if (name == L"refuses.dll") {
            // The failure names the library's own error.
            const std::wstring result = Cell(row, CRegistOutput::kColumnResult);
            EXPECT_EQ(result.rfind(dialogs::FillText(IDS_REGIST_FAILED, {L""}), 0), 0u);
            EXPECT_NE(result.find(L"0x80070005"), std::wstring::npos);
            continue;
        }
        ASSERT_EQ(expected.count(name), 1u);
        EXPECT_EQ(Cell(row, CRegistOutput::kColumnResult), expected[name].result);
        EXPECT_EQ(fw::ListView(Output().List()).ItemImage(row), expected[name].picture);
        EXPECT_EQ(folder.Registered(name), expected[name].marker);
    }
    ExpectSummary(5, 6, 5, 5);
}

TEST_F(RegistrationPaneTest, SecondRunStopsTheFirstBeforeItsRowsAreCleared) {
    test::RegistFolder first, second;
    for (const wchar_t* name : {L"a1.dll", L"a2.dll", L"a3.dll", L"a4.dll"}) ASSERT_TRUE(first.Add(L"slow", name));
    ASSERT_TRUE(second.Add(L"marker", L"b.dll"));
    // Both runs leave their markers in the first folder's marker folder.
    ::SetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", first.markers.Path().c_str());

    const std::wstring a = first.files.Path(), b = second.files.Path();
    ASSERT_EQ(::SendMessageW(Output().Hwnd(), panes::kMsgRegistStart, 0, reinterpret_cast<LPARAM>(&a)), 0);
    ASSERT_TRUE(PumpUntil([&] { return Output().RowCount() >= 1; }, 10000));
    ASSERT_EQ(::SendMessageW(Output().Hwnd(), panes::kMsgRegistStart, 0, reinterpret_cast<LPARAM>(&b)), 0);
    // Back from the start, the first worker has ended: every call it began had returned.
    EXPECT_FALSE(first.Began(L"b.dll"));
    int began = 0;
    for (const wchar_t* name : {L"a1.dll", L"a2.dll", L"a3.dll", L"a4.dll"}) {
        if (!first.Began(name)) continue;
        ++began;
        EXPECT_TRUE(first.Registered(name)) << test::Utf8(name);
    }
    EXPECT_LT(began, 4);
    ASSERT_TRUE(PumpUntil([&] { return !Output().Running(); }, 20000));

    // Only the second run's row and summary; the first run ended without one, and without a sound.
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(0, CRegistOutput::kColumnName), L"b.dll");
    EXPECT_TRUE(first.Registered(L"b.dll"));
    ExpectSummary(1, 1, 1, 1);
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(RegistrationPaneTest, PageTakesTheChosenFolderAndKeepsBadOnesOut) {
    test::RegistFolder folder;
    ASSERT_TRUE(folder.Add(L"marker", L"one.dll"));
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rsvr:"));
    panes::CRegistView* page = Page();
    ASSERT_NE(page, nullptr);
    const HWND pageWindow = page->Hwnd();
    EXPECT_TRUE(page->WelcomeShown());

    // Start shows the chooser with the drives; the path's drive is chosen and its folders show.
    fw::Button(::GetDlgItem(pageWindow, IDOK)).Click();
    ASSERT_FALSE(page->WelcomeShown());
    panes::CDirectory& chooser = page->Chooser();
    ASSERT_TRUE(::IsWindowVisible(chooser.Hwnd()));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(chooser.Hwnd(), IDOK)));
    const HTREEITEM drive = chooser.Drives().Selection();
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(chooser.Drives().ItemText(drive, MAX_PATH), L"C:" + fw::LoadText(IDS_DRIVE_FIXED));
    EXPECT_EQ(chooser.Path(), L"C:");
    const std::vector<std::wstring> top = panes::VisibleSubfolders(L"C:");
    ASSERT_FALSE(top.empty());
    HTREEITEM folderItem = chooser.Folders().Root();
    ASSERT_NE(folderItem, nullptr);
    EXPECT_EQ(chooser.Folders().ItemText(folderItem, MAX_PATH), top[0]);
    chooser.Folders().Select(folderItem);
    EXPECT_EQ(chooser.Path(), L"C:\\" + top[0]);

    // Refused paths: said with the reason, the page stays, nothing runs.
    struct Refused {
        std::wstring path;
        DWORD error;
    };
    const Refused refused[] = {
        {L"relative\\dir", ERROR_BAD_PATHNAME},
        {folder.files / std::wstring(MAX_PATH, L'x'), ERROR_FILENAME_EXCED_RANGE},
        {folder.files / L"missing", ERROR_PATH_NOT_FOUND},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.error);
        Messages messages;
        chooser.SetPath(r.path);
        fw::Button(::GetDlgItem(pageWindow, IDOK)).Click();
        ASSERT_TRUE(PumpUntil([&] { return !messages.texts.empty(); }, 10000));
        EXPECT_TRUE(messages.Has(r.path)) << test::Utf8(messages.texts[0]);
        EXPECT_TRUE(messages.Has(fw::SystemMessage(r.error))) << test::Utf8(messages.texts[0]);
        EXPECT_EQ(Page(), page);
        EXPECT_FALSE(Output().Running());
        EXPECT_EQ(Rows(), 0);
    }

    // A good folder: the registration tab comes up, the run starts there and the page closes.
    ASSERT_NE(frame->Layout().viewOutput, panes::kRegistrationTab);
    chooser.SetPath(folder.files.Path());
    fw::Button(::GetDlgItem(pageWindow, IDOK)).Click();
    EXPECT_EQ(frame->Layout().viewOutput, panes::kRegistrationTab);
    ASSERT_TRUE(PumpUntil([&] { return Page() == nullptr && !Output().Running(); }, 20000));
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(0, CRegistOutput::kColumnName), L"one.dll");
    EXPECT_TRUE(folder.Registered(L"one.dll"));
}

TEST(DirectoryChooserTest, DriveLabelsAndVisibleFolders) {
    test::UseLanguageLibrary();
    struct Case {
        UINT type;
        UINT label;
        int picture;
    };
    const Case cases[] = {
        {DRIVE_UNKNOWN, IDS_DRIVE_UNKNOWN, panes::CDirectory::kPictureDrive},
        {DRIVE_REMOVABLE, IDS_DRIVE_REMOVABLE, panes::CDirectory::kPictureFloppy},
        {DRIVE_FIXED, IDS_DRIVE_FIXED, panes::CDirectory::kPictureDrive},
        {DRIVE_REMOTE, IDS_DRIVE_REMOTE, panes::CDirectory::kPictureDrive},
        {DRIVE_CDROM, IDS_DRIVE_CDROM, panes::CDirectory::kPictureDisc},
        {DRIVE_RAMDISK, IDS_DRIVE_RAMDISK, panes::CDirectory::kPictureDrive},
    };
    for (const Case& c : cases) {
        panes::DriveEntry entry;
        ASSERT_TRUE(panes::MakeDriveEntry(L'd', c.type, entry)) << c.type;
        EXPECT_EQ(entry.text, L"D:" + fw::LoadText(c.label)) << c.type;
        EXPECT_EQ(entry.picture, c.picture) << c.type;
    }
    panes::DriveEntry none;
    EXPECT_FALSE(panes::MakeDriveEntry(L'q', DRIVE_NO_ROOT_DIR, none));

    // Directories only, hidden ones left out, sorted without regard to case.
    test::TempFolder temp;
    for (const wchar_t* name : {L"beta", L"Alpha", L"hidden", L"gamma"})
        ASSERT_TRUE(::CreateDirectoryW((temp / name).c_str(), nullptr));
    ASSERT_TRUE(::SetFileAttributesW((temp / L"hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(test::WriteTextFile(temp / L"file.txt", "x"));
    EXPECT_EQ(panes::VisibleSubfolders(temp.Path()), (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
    EXPECT_TRUE(panes::VisibleSubfolders(temp / L"missing").empty());
}

}  // namespace
