// The startup page over a scratch tree: its rows as the user sees them, apply through the
// journal, and a failure reported with the row left as it really is.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "framework/app.h"
#include "ids.h"
#include "panes/startup_page.h"
#include "test_support.h"

namespace {

// Keeps the messages instead of showing them.
struct QuietFrame : document::DocumentFrame {
    void SetTitle(const std::wstring&) override {}
    void SetStatusText(const std::wstring&) override {}
    void PushAddress(const std::wstring&, int) override {}
    bool AskImport(const std::wstring&) override { return false; }
    void ShowImportResult(const std::wstring&) override {}
    int ShowMessage(document::MessageKind, const std::wstring& text, DWORD code) override {
        messages.push_back(text);
        codes.push_back(code);
        return IDOK;
    }
    int AskReplace(const reg::ReplaceQuestion&) override { return IDCANCEL; }
    void SetBusy(bool) override {}

    std::vector<std::wstring> messages;
    std::vector<DWORD> codes;
};

// Builds a scratch machine and user tree, a user and a common startup folder and a keeping folder,
// then puts one item in each place the page reads, so every test starts from the same three rows.
class StartupPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        // Each place pairs a scratch path with the root name the page shows for it, so rows read
        // HKCU or HKLM while the data really lives under the scratch key.
        places.machine = {scratch.Path() + L"\\machine", L"HKLM"};
        places.user = {scratch.Path() + L"\\user", L"HKCU"};
        // Only the user and common folders are made; the keeping folder stays absent, and one test
        // puts a file at its name so that it cannot be made.
        places.userFolder = files / L"user";
        places.commonFolder = files / L"common";
        places.keepingFolder = files / L"keep";
        ASSERT_TRUE(::CreateDirectoryW(places.userFolder.c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(places.commonFolder.c_str(), nullptr));
        // Three items: runner is live in the scratch Run key, tool.cmd is live in the user folder,
        // and resting is kept under the program's own key with the command rest.exe.
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, Run(), L"runner", L"C:\\run.exe|x"));
        ASSERT_TRUE(test::WriteTextFile(places.userFolder + L"\\tool.cmd", "tool"));
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey() + L"\\user\\" + startup::kProgramKey + L"\\runkey",
                                  L"resting", L"rest.exe"));

        // The document gets a profile under its own scratch key and a temporary data folder, so
        // its settings and journal stay apart from the page's tree.
        doc = std::make_unique<document::CTarvexDoc>(fw::Profile(profile.Subkey()), docFolder.Path());
        doc->Create();
        // As the program does before any change: a step is taken only once the journal it is
        // kept in was read.
        doc->ReadJournal();
        // The frame is set before the page exists, so any message the page raises while it is
        // built or applied lands in frame.messages.
        doc->SetFrame(&frame);
        // A popup STATIC window without WS_VISIBLE gives the page a parent of fixed size that is
        // never shown.
        host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 760, 420, nullptr, nullptr, nullptr, nullptr);
        // The page reads its rows when it is created, so a change to the tree made after this
        // point is only seen by a page made anew.
        page = std::make_unique<panes::CStratUpView>(*doc, places);
        ASSERT_TRUE(page->CreatePage(host));
    }
    void TearDown() override {
        // The page goes first, while its host window and the document's frame still exist.
        page.reset();
        ::DestroyWindow(host);
        // The frame is a member of this fixture, so the document is left holding no pointer to it.
        doc->SetFrame(nullptr);
    }
    // The scratch Run key path below HKEY_CURRENT_USER, where runner is written and where Apply
    // moves values in and out.
    std::wstring Run() const { return scratch.Subkey() + L"\\user\\" + startup::kRunKey; }
    // Finds a row by its first column; gives -1 when no row has that name.
    int RowOf(const std::wstring& name) const {
        for (int row = 0; row < ListView_GetItemCount(page->List()); ++row)
            if (test::ListText(page->List(), row, 0) == name) return row;
        return -1;
    }

    // Two scratch keys: one holds the tree the page reads, the other the document's profile.
    test::ScratchKey scratch{L"StartupPage"}, profile{L"StartupPageProfile"};
    test::TempFolder files, docFolder;
    startup::Places places;
    QuietFrame frame;
    std::unique_ptr<document::CTarvexDoc> doc;
    HWND host = nullptr;
    std::unique_ptr<panes::CStratUpView> page;
};

TEST_F(StartupPageTest, ShowsTheItemsLastReadFirstWithTheirBoxesAndStates) {
    HWND list = page->List();
    // One row for each of the three items written in SetUp.
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    // Reading order: the folder, the Run key, the keeping; each row went on top.
    const wchar_t* names[] = {L"resting", L"runner", L"tool"};
    for (int row = 0; row < 3; ++row) EXPECT_EQ(test::ListText(list, row, 0), names[row]);
    // Column 1 of a registry row shows the place as the root's shown name joined with the key
    // below it, so the scratch part of the real path never appears.
    EXPECT_EQ(test::ListText(list, 1, 1), L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    // Column 2 shows the stored command text unaltered, the part after the bar included.
    EXPECT_EQ(test::ListText(list, 1, 2), L"C:\\run.exe|x");
    // For a folder item, column 1 is the file's full path.
    EXPECT_EQ(test::ListText(list, 2, 1), places.userFolder + L"\\tool.cmd");
    // The kept item starts unchecked; the two live items are checked.
    EXPECT_FALSE(page->Checked(0));
    EXPECT_TRUE(page->Checked(1));
    EXPECT_TRUE(page->Checked(2));
    // Column 3 is the state text, taken from the language library loaded in SetUp.
    EXPECT_EQ(test::ListText(list, 0, 3), fw::LoadText(IDS_STARTUP_DISABLED_PROGRAM));
    EXPECT_EQ(test::ListText(list, 1, 3), fw::LoadText(IDS_STARTUP_ENABLED));
    // The OK button's caption comes from the language library as well.
    EXPECT_EQ(test::WindowText(::GetDlgItem(page->Hwnd(), IDOK)), fw::LoadText(IDS_EDITOR_OK));
    // Reads the second column's header text through a 64-character buffer.
    LVCOLUMNW column{};
    wchar_t header[64] = {};
    column.mask = LVCF_TEXT;
    column.pszText = header;
    column.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(list, 1, &column));
    EXPECT_EQ(std::wstring(header), fw::LoadText(IDS_COLUMN_KEY));
}

// Switched off in Windows' own settings: unchecked, said so; ticked and applied, the state's
// first byte becomes 2 and the rest stays.
TEST_F(StartupPageTest, AnItemSwitchedOffInWindowsSettingsIsShownSoAndSwitchedOnAgain) {
    // The approval value for runner lives under the approved key in the scratch user tree, with
    // Run as its subkey.
    const std::wstring approved = scratch.Subkey() + L"\\user\\" + startup::kApprovedKey + L"\\Run";
    // With the first byte 3 the page shows the row unchecked and switched off by Windows; the
    // bytes after it are the ones that must survive the switch-on.
    ASSERT_TRUE(test::SetValue(HKEY_CURRENT_USER, approved, L"runner", REG_BINARY, {3, 0, 0, 0, 7, 8}));
    // The page is built again so that it reads the approval value written after SetUp.
    page.reset();
    page = std::make_unique<panes::CStratUpView>(*doc, places);
    ASSERT_TRUE(page->CreatePage(host));
    const int row = RowOf(L"runner");
    ASSERT_GE(row, 0);
    EXPECT_FALSE(page->Checked(row));
    EXPECT_EQ(test::ListText(page->List(), row, 3), fw::LoadText(IDS_STARTUP_DISABLED_WINDOWS));
    // Ticking the box and applying rewrites only the first byte: 3 becomes 2 while 0, 0, 0, 7 and
    // 8 stay as they were.
    page->SetChecked(row, true);
    EXPECT_TRUE(page->Apply());
    EXPECT_TRUE(frame.messages.empty());
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + approved, L"runner", REG_BINARY, (test::Bytes{2, 0, 0, 0, 7, 8}));
    // The Run value itself stays in place; only the approval state changes for an item switched
    // off this way.
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, Run(), L"runner"));
}

// Views hear of each value that moved, so the key tree and the value list do not go stale.
TEST_F(StartupPageTest, ApplyTellsTheViewsWhatMoved) {
    // Records each notice as hint, path and name in one string; updates that carry no notice are
    // ignored.
    struct Listener : fw::View {
        void OnUpdate(fw::View*, int hint, const fw::ChangeNotice* notice) override {
            if (notice) heard.push_back(std::to_wstring(hint) + L" " + notice->path + L" " + notice->name);
        }
        std::vector<std::wstring> heard;
    } listener;
    doc->AddView(&listener);
    // Unchecking runner moves its value out of the Run key into the program's store.
    page->SetChecked(RowOf(L"runner"), false);
    EXPECT_TRUE(page->Apply());
    doc->RemoveView(&listener);
    // Where the program keeps a switched-off Run item: the runkey subkey under its own key in the
    // user tree.
    const std::wstring store = L"HKEY_CURRENT_USER\\" + scratch.Subkey() + L"\\user\\" + startup::kProgramKey + L"\\runkey";
    // Two notices in this order: the write into the store first, then the deletion from Run, each
    // naming its full HKEY_CURRENT_USER path and the value name.
    EXPECT_EQ(listener.heard, (std::vector<std::wstring>{
                                  std::to_wstring(document::kHintValueWritten) + L" " + store + L" runner",
                                  std::to_wstring(document::kHintValueDeleted) + L" HKEY_CURRENT_USER\\" + Run() + L" runner"}));
}

TEST_F(StartupPageTest, ApplyChangesOnlyTheRowsWhoseBoxChangedAsOneUndoStep) {
    // runner goes off and resting goes on; tool keeps its box and so must be left alone.
    page->SetChecked(RowOf(L"runner"), false);
    page->SetChecked(RowOf(L"resting"), true);
    EXPECT_TRUE(page->Apply());
    EXPECT_TRUE(frame.messages.empty());
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, Run(), L"runner"));
    // resting comes back into Run as REG_SZ, its terminating null counted in the data.
    EXPECT_VALUE(L"HKEY_CURRENT_USER\\" + Run(), L"resting", REG_SZ, test::WideBytes(std::wstring(L"rest.exe") + L'\0'));
    // The tool file is untouched because its box did not change.
    EXPECT_EQ(test::ReadTextFile(places.userFolder + L"\\tool.cmd"), "tool");
    // Both row changes are recorded as a single journal action.
    ASSERT_EQ(doc->Journal().Actions().size(), 1u);
    // Undoing that one action reverses both rows: runner is back in Run and resting is gone from
    // it again.
    ASSERT_EQ(doc->Journal().UndoAction(0).error, 0u);
    EXPECT_TRUE(test::ValueExists(HKEY_CURRENT_USER, Run(), L"runner"));
    EXPECT_FALSE(test::ValueExists(HKEY_CURRENT_USER, Run(), L"resting"));
}

TEST_F(StartupPageTest, AFailedRowIsReportedAndShownAsItIs) {
    // The keeping folder cannot be made: a file holds its name.
    ASSERT_TRUE(test::WriteTextFile(places.keepingFolder, "in the way"));
    // tool cannot be moved into the keeping folder, while runner can still be moved to the
    // program's store.
    page->SetChecked(RowOf(L"tool"), false);
    page->SetChecked(RowOf(L"runner"), false);
    // Apply returns false because tool failed, yet runner's change still goes through.
    EXPECT_FALSE(page->Apply());
    // A single message lists only the failed row, written as its name followed by its path in
    // brackets.
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_NE(frame.messages[0].find(L"tool (" + places.userFolder + L"\\tool.cmd)"), std::wstring::npos)
        << test::Utf8(frame.messages[0]);
    // runner succeeded, so the message does not name it.
    EXPECT_EQ(frame.messages[0].find(L"runner"), std::wstring::npos);
    // The list was read again: the tool still starts, the runner rests.
    ASSERT_GE(RowOf(L"tool"), 0);
    EXPECT_TRUE(page->Checked(RowOf(L"tool")));
    EXPECT_FALSE(page->Checked(RowOf(L"runner")));
    // runner's row, read back, holds the switched-off-by-program state, which confirms that its
    // move took place.
    EXPECT_EQ(page->RowItem(RowOf(L"runner")).state, startup::State::DisabledByProgram);
}

}  // namespace
