// The component registration in the main window over a scratch profile: the page and its
// folder chooser driven through their controls, runs over folders of test libraries filling the
// output tab, the summary rows and the end sound, and a second run that stops the first.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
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

// Stands in for an output that refuses every run.
LRESULT CALLBACK RefuseRuns(HWND window, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == panes::kMsgRegistStart) return ERROR_ACCESS_DENIED;
    return ::DefSubclassProc(window, msg, wp, lp);
}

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
    // A skipped name and a library without the entry point are told apart.
    std::map<std::wstring, Expected> expected = {
        {L"one.dll", {L"Registered", CRegistOutput::kPictureLibrary, true}},
        {L"two.ocx", {L"Registered", CRegistOutput::kPictureOther, true}},
        {L"MSXML.DLL", {L"Skipped (on the skip list)", CRegistOutput::kPictureLibrary, false}},
        {L"noexport.dll", {L"Not registered: no registration entry point", CRegistOutput::kPictureLibrary, false}},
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
    test::RegistGate gate;
    ASSERT_TRUE(gate.Ready());
    for (const wchar_t* name : {L"a1.dll", L"a2.dll"}) ASSERT_TRUE(first.Add(L"gate", name));
    ASSERT_TRUE(second.Add(L"gate", L"b.dll"));
    // Both runs leave their markers in the first folder's marker folder.
    ::SetEnvironmentVariableW(L"TARVEX_REGIST_MARKERS", first.markers.Path().c_str());

    const std::wstring a = first.files.Path(), b = second.files.Path();
    ASSERT_EQ(::SendMessageW(Output().Hwnd(), panes::kMsgRegistStart, 0, reinterpret_cast<LPARAM>(&a)), 0);
    // The first run is inside its first call, held at the gate.
    ASSERT_TRUE(PumpUntil([&] { return gate.Lines().size() == 1; }, 10000));
    // The gate opens only a while after the second start began: a start that did not wait for
    // the held call to return would have the second run's call enter meanwhile.
    std::thread opener([&] {
        ::Sleep(1000);
        gate.Open();
    });
    const LRESULT started = ::SendMessageW(Output().Hwnd(), panes::kMsgRegistStart, 0, reinterpret_cast<LPARAM>(&b));
    opener.join();
    ASSERT_EQ(started, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Output().Running(); }, 20000));

    // One call at a time: the first run stopped after its held call, then the second ran.
    const std::vector<std::string> calls = gate.Lines();
    EXPECT_TRUE(test::RegistGate::OneAtATime(calls)) << ::testing::PrintToString(calls);
    ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[2], "enter b.dll");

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
    // The page is at its welcome panel whether or not the window around it shows.
    ::ShowWindow(frame->Hwnd(), SW_HIDE);
    EXPECT_TRUE(page->WelcomeShown());
    ::ShowWindow(frame->Hwnd(), SW_SHOW);

    // Start shows the chooser with the drives; the entry after the first is chosen (not the
    // drive of the path it held) and its folders show.
    std::vector<std::wstring> drives;
    {
        wchar_t buffer[512] = {};
        const DWORD length = ::GetLogicalDriveStringsW(511, buffer);
        ASSERT_TRUE(length > 0 && length < 512);
        for (const wchar_t* root = buffer; *root; root += wcslen(root) + 1)
            if (::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR) drives.push_back(std::wstring(root, 2));
    }
    ASSERT_GE(drives.size(), 2u);
    fw::Button(::GetDlgItem(pageWindow, IDOK)).Click();
    ASSERT_FALSE(page->WelcomeShown());
    panes::CDirectory& chooser = page->Chooser();
    ASSERT_TRUE(::IsWindowVisible(chooser.Hwnd()));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(chooser.Hwnd(), IDOK)));
    const HTREEITEM drive = chooser.Drives().Selection();
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive, chooser.Drives().Next(chooser.Drives().Root()));
    EXPECT_EQ(chooser.Drives().ItemText(drive, MAX_PATH).substr(0, 2), drives[1]);
    EXPECT_EQ(chooser.Path(), drives[1]);
    const std::vector<std::wstring> top = panes::VisibleSubfolders(drives[1]);
    ASSERT_FALSE(top.empty());
    HTREEITEM folderItem = chooser.Folders().Root();
    ASSERT_NE(folderItem, nullptr);
    EXPECT_EQ(chooser.Folders().ItemText(folderItem, MAX_PATH), top[0]);
    chooser.Folders().Select(folderItem);
    EXPECT_EQ(chooser.Path(), drives[1] + L"\\" + top[0]);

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

    // A run the output refuses keeps the page too (the output has said why).
    {
        chooser.SetPath(folder.files.Path());
        ASSERT_TRUE(::SetWindowSubclass(Output().Hwnd(), RefuseRuns, 1, 0));
        fw::Button(::GetDlgItem(pageWindow, IDOK)).Click();
        ::RemoveWindowSubclass(Output().Hwnd(), RefuseRuns, 1);
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(Page(), page);
        EXPECT_FALSE(Output().Running());
        EXPECT_FALSE(folder.Registered(L"one.dll"));
        Command(ID_VIEW_INSPECTOR_OUTPUT);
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

// Without the output there is no run: the page says so and stays.
TEST_F(RegistrationPaneTest, PageWithoutTheOutputSaysSoAndStays) {
    test::RegistFolder folder;
    ASSERT_TRUE(folder.Add(L"marker", L"one.dll"));
    frame->Right().registrationOutput = nullptr;
    ASSERT_TRUE(doc->OpenAddress(L"\\\\.\\Rsvr:"));
    panes::CRegistView* page = Page();
    ASSERT_NE(page, nullptr);
    fw::Button(::GetDlgItem(page->Hwnd(), IDOK)).Click();
    page->Chooser().SetPath(folder.files.Path());
    Messages messages;
    fw::Button(::GetDlgItem(page->Hwnd(), IDOK)).Click();
    ASSERT_TRUE(PumpUntil([&] { return !messages.texts.empty(); }, 10000));
    EXPECT_TRUE(messages.Has(L"The Registration tab of the output pane is missing")) << test::Utf8(messages.texts[0]);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Page(), page);
    EXPECT_FALSE(folder.Registered(L"one.dll"));
    frame->Right().registrationOutput = &Output();
}

// Pictures drawn on white, as the list and the trees draw them.
std::vector<DWORD> DrawPicture(HIMAGELIST images, int index) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::ImageList_Draw(images, index, dc, 0, 0, ILD_NORMAL);
    ::GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + 256);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}

// An icon that cannot be loaded leaves a blank picture in its place: the pictures after it keep
// their numbers, so rows and tree entries still show their own icon.
TEST(IconListTest, MissingIconKeepsTheLaterPicturesInPlace) {
    const UINT all[] = {IDI_TAB_HELP, IDI_COMPONENT_LIBRARY, IDI_DRIVE_DISC};
    const UINT oneMissing[] = {IDI_TAB_HELP, 1, IDI_DRIVE_DISC};
    fw::ImageList whole(fw::MakeIconList(fw::ProgramInstance(), all, 3, 16));
    fw::ImageList gap(fw::MakeIconList(fw::ProgramInstance(), oneMissing, 3, 16));
    ASSERT_TRUE(whole && gap);
    ASSERT_EQ(::ImageList_GetImageCount(gap.get()), 3);
    EXPECT_EQ(DrawPicture(gap.get(), 0), DrawPicture(whole.get(), 0));
    EXPECT_EQ(DrawPicture(gap.get(), 2), DrawPicture(whole.get(), 2));
    EXPECT_NE(DrawPicture(whole.get(), 2), DrawPicture(whole.get(), 1));
    // The blank leaves the background as it was.
    EXPECT_EQ(DrawPicture(gap.get(), 1), std::vector<DWORD>(256, DrawPicture(gap.get(), 1)[0]));
    EXPECT_EQ(DrawPicture(gap.get(), 1)[0] & 0xFFFFFF, 0xFFFFFFu);
}

TEST(DirectoryChooserTest, DriveLabelsAndVisibleFolders) {
    test::UseLanguageLibrary();
    struct Case {
        UINT type;
        const wchar_t* text;
        int picture;
    };
    const Case cases[] = {
        {DRIVE_UNKNOWN, L"D:    Unknown Drive", panes::CDirectory::kPictureDrive},
        {DRIVE_REMOVABLE, L"D:   3.5 Inc Floppy Disk", panes::CDirectory::kPictureFloppy},
        {DRIVE_FIXED, L"D:    Local Hard Drive", panes::CDirectory::kPictureDrive},
        {DRIVE_REMOTE, L"D:    Remote Disk", panes::CDirectory::kPictureDrive},
        {DRIVE_CDROM, L"D:    Compact Disk", panes::CDirectory::kPictureDisc},
        {DRIVE_RAMDISK, L"D:    Ram Disk", panes::CDirectory::kPictureDrive},
    };
    for (const Case& c : cases) {
        panes::DriveEntry entry;
        ASSERT_TRUE(panes::MakeDriveEntry(L'd', c.type, entry)) << c.type;
        EXPECT_EQ(entry.text, c.text) << c.type;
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
