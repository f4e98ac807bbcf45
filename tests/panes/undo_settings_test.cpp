// The undo pane and the settings page in the main window over a scratch profile, folder and
// key: undo and forget from the pane, the settings page's OK and Cancel, the data folder change
// and forgetting by age at start.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "framework/handles.h"
#include "framework/app.h"
#include "journal/data_folder.h"
#include "panes/settings_page.h"
#include "panes/undo_output.h"
#include "registry/key_ops.h"
#include "main_window_host.h"
#include "test_support.h"

namespace {

using test::PumpUntil;

// The predicate never holds, so PumpUntil dispatches messages for its whole limit of 150, giving
// posted clicks and replies time to take effect.
void Settle() { PumpUntil([] { return false; }, 150); }

// Every message window shown while it lives is answered with OK; their texts are kept.
struct Messages {
    // The text of each message window, in the order they appeared.
    std::vector<std::wstring> texts;
    std::vector<bool> cursors;  // the wait cursor on while each showed
    // Windows already answered, so a dialog seen again before the posted OK closes it is not
    // counted twice.
    std::set<HWND> answered;
    test::ModalWatcher watcher{[this](HWND dlg) {
        // insert reports true only the first time a given window is added.
        if (answered.insert(dlg).second) {
            texts.push_back(test::WindowText(::GetDlgItem(dlg, IDC_MESSAGE_TEXT)));
            // Kept at the same index as the text, for the check that no wait cursor stays up
            // behind a message.
            cursors.push_back(::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT));
            ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
        }
        return false;
    }};
    // True when any kept text contains part.
    bool Has(const std::wstring& part) const {
        for (const std::wstring& t : texts)
            if (t.find(part) != std::wstring::npos) return true;
        return false;
    }
};

// Registry string data: the text plus its terminating null, as wide bytes.
std::vector<BYTE> Text(const std::wstring& text) { return test::WideBytes(text + L'\0'); }

// Each test runs against the main window that MainWindowHost opens over its own profile and
// folder; scratch is the key the changes go to.
class UndoSettingsTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    void SetUp() override {
        test::UseLanguageLibrary();
        Open();
    }
    void TearDown() override {
        // Some tests close and reopen the window themselves; a frame left null means there is
        // nothing to close.
        if (frame) Close();
    }

    // The undo pane inside the main frame's output area.
    panes::CUndoOutput& Pane() { return frame->Output().Undo(); }
    fw::ListView Rows() { return fw::ListView(Pane().List()); }
    // The live journal records, by reference, so tests can read them or change them directly.
    std::vector<journal::CLogAction>& Actions() { return doc->Journal().Actions(); }
    // A change made as the value list makes it: recorded, then told to the views.
    void Changed(LONG rc, int hint) {
        // Fails the test at once when the registry call did not succeed, before any view is told.
        ASSERT_EQ(rc, ERROR_SUCCESS);
        // The notice names the scratch key and leaves its other two fields empty.
        fw::ChangeNotice notice{scratch.Path(), L"", L""};
        // Every view hears the change, the undo pane among them, which is how its rows follow the
        // journal.
        doc->UpdateAllViews(nullptr, hint, &notice);
    }
    void Select(const std::vector<int>& rows) {
        // Index -1 clears the selection on every row; the given rows are then selected alone.
        Rows().SetItemState(-1, 0, LVIS_SELECTED);
        for (int r : rows) Rows().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    }
    // Looks in the registry itself, not at what the panes show.
    bool HasValue(const std::wstring& name) { return test::ValueExists(HKEY_CURRENT_USER, scratch.Subkey(), name); }

    panes::CSettingsView* OpenSettings() {
        // The settings page opens at this address in the right pane; the cast gives null whenever
        // another page is showing.
        doc->OpenAddress(L"\\\\.\\Pref:");
        return dynamic_cast<panes::CSettingsView*>(frame->Right().Page());
    }
    panes::CSettingsView* SettingsPage() { return dynamic_cast<panes::CSettingsView*>(frame->Right().Page()); }
    // Clicks, then lets messages run, so the page's answer to OK or Cancel is finished before the
    // test looks.
    void Press(panes::CSettingsView* page, int id) {
        fw::Button(::GetDlgItem(page->Hwnd(), id)).Click();
        Settle();
    }
    bool Stored(const wchar_t* name) {
        // Settings are stored under the profile's settings subkey.
        return test::ValueExists(HKEY_CURRENT_USER, profile.Subkey() + L"\\settings", name);
    }
    DWORD StoredNumber(const wchar_t* name) {
        // Starts at a value that none of the settings checked here is expected to hold, so a read
        // that does not fill it cannot pass for a real value.
        DWORD value = 0xDEAD;
        test::ReadDword(HKEY_CURRENT_USER, profile.Subkey() + L"\\settings", name, value);
        return value;
    }

    // The tip the list shows for a row.
    std::wstring Tip(int row) {
        wchar_t buffer[512] = {};
        // Sends the list's info-tip notification to the pane just as the list would, and returns
        // whatever the pane wrote into the 512-character buffer.
        NMLVGETINFOTIPW tip{};
        tip.hdr.hwndFrom = Pane().List();
        tip.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(Pane().List()));
        tip.hdr.code = LVN_GETINFOTIPW;
        tip.pszText = buffer;
        tip.cchTextMax = 512;
        tip.iItem = row;
        ::SendMessageW(Pane().Hwnd(), WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
        return buffer;
    }
    // A deleted value "single" and a group holding the deletion of "grouped" (its member has a
    // snapshot of its own), saved: the files a change of the data folder must carry along.
    void RecordSingleAndGroup() {
        // Two records: single is deleted on its own, while grouped is deleted inside a group, so
        // the journal holds one record for the group and its file lists the member.
        journal::Journal& j = doc->Journal();
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey(), L"single", L"one"));
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey(), L"grouped", L"two"));
        Changed(reg::DeleteValue(&j, scratch.Path(), L"single", REG_SZ, true), document::kHintValueDeleted);
        // The deletion made between BeginGroup and EndGroup becomes a member of the group instead
        // of a record of its own.
        j.BeginGroup(L"import");
        ASSERT_EQ(reg::DeleteValue(&j, scratch.Path(), L"grouped", REG_SZ, true), ERROR_SUCCESS);
        ASSERT_EQ(j.EndGroup(), 0u);
        // The views hear of the group only after it is closed, so the pane counts two rows, not
        // three.
        Changed(ERROR_SUCCESS, document::kHintProblemRemoved);
        // Saving writes the journal file to the data folder, so a folder change or a restart has
        // the file to carry along or read.
        doc->Save();
        ASSERT_EQ(Rows().Count(), 2);
    }
    // The snapshot file of the group's one member.
    std::wstring MemberSnapshot(const std::wstring& groupFile) {
        std::vector<journal::CLogAction> members;
        // The group's file holds its members in the journal's encoding; a file that does not
        // decode, or holds other than exactly one member, gives an empty name.
        if (!journal::DecodeActions(test::ReadTextFile(groupFile), members) || members.size() != 1) return L"";
        return members[0].snapshotFile;
    }
    // After a restart, every record undoes from the folder the journal is read from.
    void ExpectAllUndoableAfterRestart(const std::wstring& dataFolder) {
        Close();
        Open();
        // uv_index is the journal's file name inside the data folder in use.
        EXPECT_EQ(doc->JournalFile(), dataFolder + L"\\uv_index");
        ASSERT_EQ(Rows().Count(), 2);
        Messages messages;
        // Undoing everything without a message, leaving no records and bringing both values back
        // shows that every snapshot, the member's included, was found.
        Command(ID_JOURNAL_UNDO_ALL);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_TRUE(Actions().empty());
        EXPECT_TRUE(HasValue(L"single"));
        EXPECT_TRUE(HasValue(L"grouped"));
    }

    test::ScratchKey scratch{L"undo"};
};

// A handle that refuses deletion, as another program may hold a file.
fw::File HoldOpen(const std::wstring& file) {
    // Opened for reading with read sharing only, so deleting or moving the file fails for as long
    // as the handle is held.
    return fw::File(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The part after the last backslash; a path without one gives npos, and npos plus 1 wraps to 0, so
// the whole path is returned.
std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// The pixels of picture `index` drawn on white.
std::vector<uint32_t> Pixels(HIMAGELIST images, int index) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(images, &cx, &cy);
    BITMAPINFO info{};
    // A negative height makes the section top-down, so row y of the picture starts at y times cx
    // in the returned vector.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // The white fill gives the transparent parts of both pictures the same colour, so only drawn
    // pixels can differ.
    RECT all{0, 0, cx, cy};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::ImageList_Draw(images, index, dc, 0, 0, ILD_NORMAL);
    ::GdiFlush();
    // The preceding GdiFlush makes sure the drawing has reached the section's bits before they are
    // copied out.
    std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + cx * cy);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}

// Whether picture `index` of `images` is the program's icon `icon`: the icon put through an
// image list of the same kind draws the same pixels.
bool ShowsIcon(HIMAGELIST images, int index, UINT icon) {
    int cx = 0, cy = 0;
    // With no list, or no size to read from it, the answer is false.
    if (!images || !::ImageList_GetIconSize(images, &cx, &cy)) return false;
    // A one-picture list of the same size and kind, so the loaded icon is put through the same
    // conversion as the picture it is compared with.
    fw::ImageList one(::ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 1, 0));
    // Loaded from the program's resources at the list's own size.
    fw::Icon loaded(static_cast<HICON>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(icon), IMAGE_ICON, cx, cy, 0)));
    if (!loaded || ::ImageList_AddIcon(one.get(), loaded.get()) < 0) return false;
    // Equal pixel vectors, both drawn on white, mean the same picture.
    return Pixels(images, index) == Pixels(one.get(), 0);
}

TEST_F(UndoSettingsTest, UndoingACreateAndALaterDeleteLeavesTheValueAbsent) {
    journal::Journal& j = doc->Journal();
    // A create and then a delete of the same value: two records for one value.
    Changed(reg::CreateValue(&j, scratch.Path(), L"v", REG_SZ, Text(L"made")), document::kHintValueWritten);
    Changed(reg::DeleteValue(&j, scratch.Path(), L"v", REG_SZ, true), document::kHintValueDeleted);
    ASSERT_EQ(Rows().Count(), 2);
    // The newest row was selected alone as it came.
    EXPECT_EQ(Rows().SelectedItems(), std::vector<int>{1});

    // With both rows chosen, undo must reverse the delete first, bringing v back, and then the
    // create, which removes it again.
    Select({0, 1});
    Messages messages;
    Command(ID_JOURNAL_UNDO_SELECTED);
    EXPECT_FALSE(HasValue(L"v"));
    EXPECT_EQ(Rows().Count(), 0);
    EXPECT_TRUE(Actions().empty());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(UndoSettingsTest, UndoAllKeepsTheRowWhoseSnapshotIsMissingAndSaysWhy) {
    journal::Journal& j = doc->Journal();
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey(), L"gone", L"old"));
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey(), L"edited", L"before"));
    Changed(reg::DeleteValue(&j, scratch.Path(), L"gone", REG_SZ, true), document::kHintValueDeleted);
    Changed(reg::SetValue(&j, scratch.Path(), L"edited", REG_SZ, Text(L"after")), document::kHintValueEdited);
    Changed(reg::CreateValue(&j, scratch.Path(), L"new", REG_SZ, Text(L"x")), document::kHintValueWritten);
    ASSERT_EQ(Actions().size(), 3u);
    // A copy of the oldest record, the deletion of gone, kept for comparison once the others are
    // undone.
    const journal::CLogAction lost = Actions()[0];
    // Its snapshot is deleted, so undoing that record cannot bring the value back.
    ASSERT_TRUE(::DeleteFileW(lost.snapshotFile.c_str()));

    Messages messages;
    Command(ID_JOURNAL_UNDO_ALL);
    // Only the failed record remains, and it is equal to the copy taken before.
    ASSERT_EQ(Actions().size(), 1u);
    EXPECT_EQ(Actions()[0], lost);
    EXPECT_EQ(Rows().Count(), 1);
    // The remaining row is left unselected.
    EXPECT_TRUE(Rows().SelectedItems().empty());
    EXPECT_FALSE(HasValue(L"new"));
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(test::ReadValue(HKEY_CURRENT_USER, scratch.Subkey(), L"edited", type, data));
    EXPECT_EQ(data, Text(L"before"));
    // One message names the value's full path, the missing file and the system text for file not
    // found.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Has(scratch.Path() + L"\\gone"));
    EXPECT_TRUE(messages.Has(lost.snapshotFile));
    EXPECT_TRUE(messages.Has(fw::SystemMessage(ERROR_FILE_NOT_FOUND)));
}

TEST_F(UndoSettingsTest, UndoSelectedUndoesTheOthersNewestFirstAndKeepsTheFailedRowUnselected) {
    journal::Journal& j = doc->Journal();
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey(), L"kept", L"old"));
    Changed(reg::CreateValue(&j, scratch.Path(), L"v", REG_SZ, Text(L"made")), document::kHintValueWritten);
    Changed(reg::DeleteValue(&j, scratch.Path(), L"kept", REG_SZ, true), document::kHintValueDeleted);
    Changed(reg::DeleteValue(&j, scratch.Path(), L"v", REG_SZ, true), document::kHintValueDeleted);
    ASSERT_EQ(Actions().size(), 3u);
    // The middle record, the deletion of kept.
    const journal::CLogAction lost = Actions()[1];
    ASSERT_TRUE(::DeleteFileW(lost.snapshotFile.c_str()));

    // All three rows are chosen; undo runs newest first, so the deletion of v is reversed before
    // its creation.
    Select({0, 1, 2});
    Messages messages;
    Command(ID_JOURNAL_UNDO_SELECTED);
    // The delete of "v" was undone before its creation: "v" is absent again (oldest first
    // would have brought it back).
    EXPECT_FALSE(HasValue(L"v"));
    // kept stays absent because its snapshot is gone.
    EXPECT_FALSE(HasValue(L"kept"));
    ASSERT_EQ(Actions().size(), 1u);
    EXPECT_EQ(Actions()[0], lost);
    EXPECT_EQ(Rows().Count(), 1);
    EXPECT_TRUE(Rows().SelectedItems().empty());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Has(scratch.Path() + L"\\kept"));
    EXPECT_TRUE(messages.Has(lost.snapshotFile));
}

TEST_F(UndoSettingsTest, ForgetSelectedTakesTheChosenRecordsWithTheirSnapshots) {
    journal::Journal& j = doc->Journal();
    // Three deletions, each with its own snapshot file.
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey(), name, L"data"));
        Changed(reg::DeleteValue(&j, scratch.Path(), name, REG_SZ, true), document::kHintValueDeleted);
    }
    const std::vector<journal::CLogAction> before = Actions();
    // The first and third rows: forgetting drops their records and deletes their files.
    Select({0, 2});
    Command(ID_JOURNAL_FORGET_SELECTED);
    ASSERT_EQ(Actions().size(), 1u);
    // The middle record is the one left.
    EXPECT_EQ(Actions()[0], before[1]);
    EXPECT_EQ(Rows().Count(), 1);
    EXPECT_FALSE(test::FileExists(before[0].snapshotFile));
    EXPECT_TRUE(test::FileExists(before[1].snapshotFile));
    EXPECT_FALSE(test::FileExists(before[2].snapshotFile));
    // The registry is not touched.
    for (const wchar_t* name : {L"a", L"b", L"c"}) EXPECT_FALSE(HasValue(name));

    // Forget all removes the remaining record and deletes its file as well.
    Command(ID_JOURNAL_FORGET_ALL);
    EXPECT_TRUE(Actions().empty());
    EXPECT_EQ(Rows().Count(), 0);
    EXPECT_FALSE(test::FileExists(before[1].snapshotFile));
}

TEST_F(UndoSettingsTest, CellsAndPicturesFollowTheRecords) {
    // Each case gives the record fields to set, then the picture index, name cell and tip expected
    // for it.
    struct Case {
        uint32_t kind, object, type;
        std::wstring keyPath, valueName;
        int picture;
        std::wstring name, place;
    };
    // The name shown for the unnamed default value, taken from the language library.
    const std::wstring defaultName = fw::LoadText(IDS_DEFAULT_VALUE_NAME);
    // A key's own name shows once: in the name column, and as the end of its path.
    const Case cases[] = {
        {journal::kKindCreate, journal::kObjectKey, 12, L"HKEY_CURRENT_USER\\Software\\Made", L"", 12, L"Made",
         L"HKEY_CURRENT_USER\\Software\\Made"},
        {journal::kKindDelete, journal::kObjectValue, REG_SZ, L"HKEY_CURRENT_USER\\x", L"", 1, defaultName,
         L"HKEY_CURRENT_USER\\x\\" + defaultName},
        {journal::kKindChange, journal::kObjectValue, 5, L"HKEY_CURRENT_USER\\x", L"big", 5, L"big",
         L"HKEY_CURRENT_USER\\x\\big"},
        {journal::kKindChange, journal::kObjectValue, 11, L"HKEY_CURRENT_USER\\x", L"q", 11, L"q", L"HKEY_CURRENT_USER\\x\\q"},
        {journal::kKindChange, journal::kObjectValue, 0x4000, L"HKEY_CURRENT_USER\\x", L"odd", 11, L"odd",
         L"HKEY_CURRENT_USER\\x\\odd"},
        {journal::kKindGroup, 0, 0, L"", L"Import", 14, L"Import", L"Import"},
    };
    // Pictures as these cases show: a key 12, a value its type number (1, 5, 11), the type 0x4000
    // the same as 11, and a group 14.
    for (const Case& c : cases) {
        journal::CLogAction a;
        a.kind = c.kind;
        a.object = c.object;
        a.valueType = c.type;
        a.keyPath = c.keyPath;
        a.valueName = c.valueName;
        // user is shown in its own column, checked for the last row.
        a.user = L"me";
        // Records go straight into the journal, with no registry change and no files.
        Actions().push_back(a);
    }
    // After this update the pane reads the hand-made records in as rows.
    doc->UpdateAllViews(nullptr, document::kHintValueWritten);
    ASSERT_EQ(Rows().Count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Rows().ItemImage(i), cases[i].picture) << i;
        EXPECT_EQ(Pane().CellText(i, panes::CUndoOutput::kColumnName), cases[i].name) << i;
        EXPECT_EQ(Pane().CellText(i, panes::CUndoOutput::kColumnKey), cases[i].keyPath) << i;
        // The tip gives the full place: a key's path, a value's key path, a backslash and its
        // shown name, or only the name of a group.
        EXPECT_EQ(Tip(i), cases[i].place) << i;
    }
    EXPECT_EQ(Pane().CellText(0, panes::CUndoOutput::kColumnKind), fw::LoadText(IDS_ACTION_CREATE));
    EXPECT_EQ(Pane().CellText(5, panes::CUndoOutput::kColumnUser), L"me");
    // The hand-made records are taken out again before the test ends.
    Actions().clear();
}

TEST_F(UndoSettingsTest, OkWritesTheBoxesAndTheFontDialogsAnswers) {
    // A column setting is a non-negative number when shown and -1 when hidden, so owner starts
    // shown and type hidden.
    doc->CurrentSettings().columns.owner = 5;
    doc->CurrentSettings().columns.type = -1;
    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    panes::CLook& look = page->Look();
    EXPECT_TRUE(look.Box(13).Checked());  // show owner
    EXPECT_FALSE(look.Box(11).Checked());  // show type
    look.Box(13).SetCheck(false);
    look.Box(11).SetCheck(true);
    look.Box(2).SetCheck(true);  // grid lists

    // The dialog's answers: 20 points and weight 600; 12 points, bold and italic.
    struct Answer {
        int row;
        const wchar_t* face;
        LONG weight;
        BYTE italic;
        // The size in tenths of a point, as the dialog hands it back.
        int tenths;
        std::wstring description;
    };
    // Expected descriptions: 200 tenths with weight 600 show as size 19 and bold 0; 120 tenths
    // with weight 700 show as size 12 and bold 1.
    const Answer answers[] = {
        {0, L"Courier New", 600, 0, 200, L"Courier New, Size = 19, Bold = 0, Italic = 0"},
        {1, L"Arial", 700, 1, 120, L"Arial, Size = 12, Bold = 1, Italic = 1"},
    };
    panes::CFontOptions& fonts = page->Fonts();
    for (const Answer& a : answers) {
        // The hook stands in for the font dialog: it fills in the chosen font and size and reports
        // the dialog as accepted.
        fonts.chooseFont = [&a](HWND, const document::FontSetting&, LOGFONTW& chosen, int& tenths) {
            chosen = LOGFONTW{};
            wcscpy(chosen.lfFaceName, a.face);
            chosen.lfWeight = a.weight;
            chosen.lfItalic = a.italic;
            tenths = a.tenths;
            return true;
        };
        // Row a.row's button, counted from the first font button.
        fw::Button(::GetDlgItem(fonts.Hwnd(), IDC_FONT_BUTTON_FIRST + a.row)).Click();
        EXPECT_EQ(fonts.Description(a.row), a.description);
    }
    // A cancelled dialog changes nothing.
    fonts.chooseFont = [](HWND, const document::FontSetting&, LOGFONTW&, int&) { return false; };
    fw::Button(::GetDlgItem(fonts.Hwnd(), IDC_FONT_BUTTON_FIRST)).Click();
    EXPECT_EQ(fonts.Description(0), answers[0].description);

    // OK closes the page and writes the settings.
    Press(page, IDOK);
    EXPECT_EQ(SettingsPage(), nullptr);
    const document::Settings& s = doc->CurrentSettings();
    // Unchecking owner turns its column setting into -1.
    EXPECT_EQ(s.columns.owner, -1);
    // Written as 0 (shown), which the value list turned into the column's index at the settings hint.
    EXPECT_EQ(s.columns.type, 1);
    EXPECT_EQ(StoredNumber(L"grid lists"), 1u);
    // The stored sizes are the shown ones, 19 and 12, not the tenths.
    EXPECT_EQ(StoredNumber(L"tree font size"), 19u);
    EXPECT_EQ(StoredNumber(L"tree font bold"), 0u);
    EXPECT_EQ(StoredNumber(L"list font size"), 12u);
    EXPECT_EQ(StoredNumber(L"list font bold"), 1u);
    EXPECT_EQ(StoredNumber(L"list font italic"), 1u);
    doc->Save();
    // -1 is stored as the DWORD with every bit set.
    EXPECT_EQ(StoredNumber(L"show owner"), static_cast<DWORD>(-1));
}

TEST_F(UndoSettingsTest, CancelChangesNothing) {
    // Kept to show that Cancel leaves the journal where it is.
    const std::wstring journalFile = doc->JournalFile();
    const std::wstring elsewhere = folder / L"elsewhere";
    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    // Clicking every box flips each one on the look tab.
    for (int i = 0; i < panes::CLook::kBoxes; ++i) page->Look().Box(i).Click();
    page->Fonts().chooseFont = [](HWND, const document::FontSetting&, LOGFONTW& chosen, int& tenths) {
        chosen = LOGFONTW{};
        wcscpy(chosen.lfFaceName, L"Arial");
        tenths = 160;
        return true;
    };
    // The third font row is given Arial at 160 tenths.
    fw::Button(::GetDlgItem(page->Fonts().Hwnd(), IDC_FONT_BUTTON_FIRST + 2)).Click();
    fw::Control(page->JournalTab().DaysField()).SetText(L"7");
    fw::Control(page->JournalTab().FolderField()).SetText(elsewhere);

    Press(page, IDCANCEL);
    EXPECT_EQ(SettingsPage(), nullptr);
    const document::Settings& s = doc->CurrentSettings();
    // The values this profile starts with: 20 days, no grid, tips on and the owner column hidden.
    EXPECT_EQ(s.keepUndoDays, 20);
    EXPECT_EQ(s.gridLists, 0);
    EXPECT_EQ(s.showTips, 1);
    EXPECT_EQ(s.columns.owner, -1);
    EXPECT_NE(s.formFont.name, L"Arial");
    EXPECT_EQ(doc->JournalFile(), journalFile);
    // Cancel never creates the folder typed in the field.
    EXPECT_FALSE(test::FolderExists(elsewhere));
    // None of the changed settings reaches the profile.
    for (const wchar_t* name : {L"keep undo days", L"grid lists", L"form font name", L"show tips"})
        EXPECT_FALSE(Stored(name)) << name;
}

TEST_F(UndoSettingsTest, DaysOutsideOneToNinetyAreRefusedAndNothingIsStored) {
    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    page->Look().Box(2).SetCheck(true);
    const std::wstring rangeText = fw::LoadText(IDS_DAYS_RANGE);
    // Out of range at both ends, empty, not a number, trailing letters and negative: each is
    // refused.
    for (const wchar_t* days : {L"0", L"91", L"", L"ten", L"5x", L"-3"}) {
        fw::Control(page->JournalTab().DaysField()).SetText(days);
        Messages messages;
        Press(page, IDOK);
        // The page stays open and shows tab 1, the journal tab that holds the days field.
        ASSERT_EQ(SettingsPage(), page) << days;  // still open
        EXPECT_TRUE(messages.Has(rangeText)) << days;
        EXPECT_EQ(page->CurrentTab(), 1);
        EXPECT_EQ(doc->CurrentSettings().keepUndoDays, 20) << days;
        // A refused OK stores nothing from the page, not even the grid box ticked before.
        EXPECT_FALSE(Stored(L"keep undo days")) << days;
        EXPECT_FALSE(Stored(L"grid lists")) << days;
    }
    // 90, the top of the range, is accepted.
    fw::Control(page->JournalTab().DaysField()).SetText(L"90");
    Press(page, IDOK);
    EXPECT_EQ(SettingsPage(), nullptr);
    EXPECT_EQ(StoredNumber(L"keep undo days"), 90u);
}

TEST_F(UndoSettingsTest, ANewDataFolderTakesEveryRecordAlongAndStaysUndoable) {
    ASSERT_NO_FATAL_FAILURE(RecordSingleAndGroup());
    journal::Journal& j = doc->Journal();
    // A backup lives in the data folder too.
    const std::wstring oldFolder = doc->DataFolder();
    // A backup file listed in the journal, so the move must carry the file and rewrite its path
    // too.
    ASSERT_TRUE(test::WriteTextFile(oldFolder + L"\\20240101000000000", "backup"));
    journal::CLogBackup backup;
    backup.backupFile = oldFolder + L"\\20240101000000000";
    j.Lists().backups.push_back(backup);
    doc->Save();
    ASSERT_EQ(Rows().Count(), 2);

    // A nested folder that does not exist yet.
    const std::wstring newFolder = folder / L"moved\\data";
    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    // The field opens showing the data folder in use.
    EXPECT_EQ(fw::Control(page->JournalTab().FolderField()).Text(), oldFolder);
    fw::Control(page->JournalTab().FolderField()).SetText(newFolder);
    Messages messages;
    Press(page, IDOK);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(SettingsPage(), nullptr);

    // The journal moved: it is in the new folder, named there, and gone from the old one.
    EXPECT_EQ(doc->JournalFile(), newFolder + L"\\uv_index");
    EXPECT_TRUE(test::FileExists(newFolder + L"\\uv_index"));
    EXPECT_FALSE(test::FileExists(oldFolder + L"\\uv_index"));
    // The choice is stored in the profile's settings as data folder.
    EXPECT_EQ(doc->Profile().GetString(L"settings", L"data folder"), newFolder);
    // Each snapshot path now starts with the new folder, and its file exists there.
    for (const journal::CLogAction& a : Actions()) {
        EXPECT_EQ(a.snapshotFile.rfind(newFolder, 0), 0u) << a.snapshotFile;
        EXPECT_TRUE(test::FileExists(a.snapshotFile));
    }
    // The backup's path is rewritten to the same name inside the new folder.
    EXPECT_EQ(j.Lists().backups[0].backupFile, newFolder + L"\\20240101000000000");
    EXPECT_TRUE(test::FileExists(j.Lists().backups[0].backupFile));

    // After a restart the journal is read from the new folder, and every record undoes.
    Close();
    Open();
    EXPECT_EQ(doc->JournalFile(), newFolder + L"\\uv_index");

    // A start while the chosen folder is away (its drive not connected) uses the program's own
    // folder for that run, yet the choice stays: the next start finds the journal again.
    Close();
    // Renaming the folder makes it absent for the next open.
    ASSERT_TRUE(::MoveFileW(newFolder.c_str(), (newFolder + L".away").c_str()));
    Open();
    // That run uses another folder.
    EXPECT_NE(doc->JournalFile(), newFolder + L"\\uv_index");
    // A save in that run leaves the stored choice, as the open after the folder is back shows.
    doc->Save();
    Close();
    ASSERT_TRUE(::MoveFileW((newFolder + L".away").c_str(), newFolder.c_str()));
    Open();
    EXPECT_EQ(doc->JournalFile(), newFolder + L"\\uv_index");
    ASSERT_EQ(Rows().Count(), 2);
    Command(ID_JOURNAL_UNDO_ALL);
    EXPECT_TRUE(Actions().empty());
    EXPECT_TRUE(HasValue(L"single"));
    EXPECT_TRUE(HasValue(L"grouped"));
    // The listed backup is dropped before the fixture closes.
    doc->Journal().Lists().backups.clear();
}

TEST_F(UndoSettingsTest, AFolderThatCannotBeTakenIsRefusedAndTheOldOneStays) {
    ASSERT_TRUE(test::SetText(HKEY_CURRENT_USER, scratch.Subkey(), L"v", L"one"));
    Changed(reg::DeleteValue(&doc->Journal(), scratch.Path(), L"v", REG_SZ, true), document::kHintValueDeleted);
    doc->Save();
    const std::wstring journalFile = doc->JournalFile();
    const std::wstring snapshot = Actions()[0].snapshotFile;
    // A file sits where one target would be a folder, and another target already holds a journal
    // file.
    ASSERT_TRUE(test::WriteTextFile(folder / L"a file", "x"));
    ASSERT_TRUE(::CreateDirectoryW((folder / L"taken").c_str(), nullptr));
    ASSERT_TRUE(test::WriteTextFile(folder / L"taken\\uv_index", "another journal"));

    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    page->Look().Box(2).SetCheck(true);
    // Three refused targets: a relative path, a path naming a file, and a folder with its own
    // uv_index.
    for (const std::wstring& target : {std::wstring(L"relative\\folder"), folder / L"a file", folder / L"taken"}) {
        fw::Control(page->JournalTab().FolderField()).SetText(target);
        Messages messages;
        Press(page, IDOK);
        ASSERT_EQ(SettingsPage(), page) << target;
        EXPECT_EQ(messages.texts.size(), 1u) << target;
        // The single message names the refused target.
        EXPECT_TRUE(messages.Has(target)) << target;
        EXPECT_EQ(doc->JournalFile(), journalFile);
        EXPECT_TRUE(test::FileExists(journalFile));
        EXPECT_TRUE(test::FileExists(snapshot));
        EXPECT_EQ(Actions()[0].snapshotFile, snapshot);
        // A refusal stores nothing, not even the grid box ticked before.
        EXPECT_FALSE(Stored(L"grid lists"));
    }
    // The other journal is never overwritten.
    EXPECT_EQ(test::ReadTextFile(folder / L"taken\\uv_index"), "another journal");
}

TEST_F(UndoSettingsTest, PicturesAreTheirIcons) {
    // The undo list: a key, the error mark, a group, the root.
    const HIMAGELIST rows = Rows().ImageList(LVSIL_SMALL);
    // Indexes 12 to 15 of the undo list's small pictures.
    for (auto [index, icon] : {std::pair{12, IDI_KEY}, {13, IDI_ITEM_ERROR}, {14, IDI_OUTPUT_INSPECTOR}, {15, IDI_BOOKMARK_ROOT}})
        EXPECT_TRUE(ShowsIcon(rows, index, icon)) << index;
    // The comparison tells pictures apart.
    EXPECT_FALSE(ShowsIcon(rows, 14, IDI_OUTPUT_UNDO));

    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    fw::TabControl tabs(::GetDlgItem(page->Hwnd(), IDC_SETTINGS_TABS));
    // The tab pictures in image list order; each tab picks one by index.
    const UINT tabIcons[] = {IDI_SETTINGS_PAGE, IDI_OUTPUT_UNDO, IDI_TAB_TOOLS, IDI_SETTINGS_FONTS};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ShowsIcon(tabs.ImageList(), i, tabIcons[i])) << i;
    // Look, journal and fonts tab show pictures 2, 1 and 3.
    EXPECT_EQ(tabs.ItemImage(0), 2);
    EXPECT_EQ(tabs.ItemImage(1), 1);
    EXPECT_EQ(tabs.ItemImage(2), 3);
}

TEST_F(UndoSettingsTest, BrowseShowsTheFolderChooserAndTakesOnlyAnAcceptedFolder) {
    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    // Tab 1 is the journal tab.
    page->SelectTab(1);
    panes::CUndoSettings& tab = page->JournalTab();
    const std::wstring dataFolder = doc->DataFolder();
    const std::wstring start = folder / L"start";
    fw::Control(tab.FolderField()).SetText(start);
    // The chooser is a child of the tab and starts hidden.
    HWND chooser = ::GetDlgItem(tab.Hwnd(), IDC_DIRECTORY_CHOOSER);
    ASSERT_EQ(chooser, tab.Chooser().Hwnd());
    EXPECT_FALSE(::IsWindowVisible(chooser));
    // True only when the folder field, the days field and the browse button are all visible.
    auto fieldsShown = [&] {
        for (HWND field : {tab.FolderField(), tab.DaysField(), tab.BrowseButton()})
            if (!::IsWindowVisible(field)) return false;
        return true;
    };

    // The same number from elsewhere (a key, a menu) is not the button's click.
    ::SendMessageW(tab.Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_UNDO_BROWSE, 1), 0);
    // A command carrying notification code 1 has the button's id, yet it does not open the
    // chooser.
    EXPECT_FALSE(::IsWindowVisible(chooser));

    fw::Button(tab.BrowseButton()).Click();
    ASSERT_TRUE(::IsWindowVisible(chooser));
    EXPECT_FALSE(::IsWindowVisible(tab.FolderField()));
    EXPECT_FALSE(::IsWindowVisible(tab.BrowseButton()));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(chooser, IDOK)));
    // The chooser opens at the path typed in the field.
    EXPECT_EQ(tab.Chooser().Path(), start);
    RECT area{}, covered{};
    ::GetClientRect(tab.Hwnd(), &area);
    ::GetClientRect(chooser, &covered);
    // The chooser reaches the right and bottom edges of the tab's client area.
    EXPECT_EQ(covered.right, area.right);
    EXPECT_EQ(covered.bottom, area.bottom);

    // Accepted: a folder picked in the folder tree of the path's drive becomes the field's.
    const HTREEITEM first = tab.Chooser().Folders().Root();
    ASSERT_NE(first, nullptr);
    tab.Chooser().Folders().Select(first);
    const std::wstring picked = tab.Chooser().Path();
    // The path is the first two characters of the start path, a backslash and the first tree
    // item's text.
    EXPECT_EQ(picked, start.substr(0, 2) + L"\\" + tab.Chooser().Folders().ItemText(first, MAX_PATH));
    fw::Button(::GetDlgItem(chooser, IDOK)).Click();
    EXPECT_FALSE(::IsWindowVisible(chooser));
    EXPECT_TRUE(fieldsShown());
    // Accepting writes the picked path into the field, and the field and buttons show again.
    EXPECT_EQ(tab.Folder(), picked);

    // Cancelled: the field keeps what it had. The accepted folder is where the chooser opens.
    fw::Button(tab.BrowseButton()).Click();
    ASSERT_TRUE(::IsWindowVisible(chooser));
    // Reopening starts at the accepted folder.
    EXPECT_EQ(tab.Chooser().Path(), picked);
    tab.Chooser().SetPath(folder / L"other");
    fw::Button(::GetDlgItem(chooser, IDCANCEL)).Click();
    EXPECT_FALSE(::IsWindowVisible(chooser));
    EXPECT_TRUE(fieldsShown());
    // After Cancel the field still holds the accepted path, not the one set in the chooser.
    EXPECT_EQ(tab.Folder(), picked);

    // Nothing is taken before OK.
    Press(page, IDCANCEL);
    EXPECT_EQ(doc->DataFolder(), dataFolder);
}

// The pixels of the leftmost columns of a 75 x 20 picture: the caption, centred, leaves them
// to the picture alone.
std::vector<uint32_t> EdgePixels(const std::function<void(HDC)>& draw) {
    // Only the six leftmost columns are compared, the ones the centred caption leaves to the
    // picture alone.
    constexpr int kWidth = 75, kHeight = 20, kColumns = 6;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    fw::MemoryDc dc(::CreateCompatibleDC(nullptr));
    fw::Bitmap bitmap(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    HGDIOBJ old = ::SelectObject(dc.get(), bitmap.get());
    // The black fill makes anything the drawing leaves untouched read as zero.
    RECT all{0, 0, kWidth, kHeight};
    ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    draw(dc.get());
    ::GdiFlush();
    std::vector<uint32_t> pixels;
    // The mask drops the top byte of each pixel and keeps only the colour.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kColumns; ++x) pixels.push_back(static_cast<const uint32_t*>(bits)[y * kWidth + x] & 0xFFFFFF);
    ::SelectObject(dc.get(), old);
    return pixels;
}

// A bitmap from the program's resources, copied at 75 by 20 onto the same black picture, so it can
// be compared with the button's own drawing.
std::vector<uint32_t> PicturePixels(UINT id) {
    fw::Bitmap picture(static_cast<HBITMAP>(::LoadImageW(fw::ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
    // An empty vector when the bitmap cannot be loaded.
    if (!picture) return {};
    return EdgePixels([&](HDC dc) {
        fw::MemoryDc source(::CreateCompatibleDC(dc));
        HGDIOBJ old = ::SelectObject(source.get(), picture.get());
        ::BitBlt(dc, 0, 0, 75, 20, source.get(), 0, 0, SRCCOPY);
        ::SelectObject(source.get(), old);
    });
}

TEST_F(UndoSettingsTest, TheBrowseButtonIsDrawnWithItsPicturesAndLowerWithTheThemedLook) {
    for (int theme : {0, 1}) {
        // Set before the page opens, so the page is made with this look.
        doc->CurrentSettings().useTheme = theme;
        panes::CSettingsView* page = OpenSettings();
        ASSERT_NE(page, nullptr) << theme;
        HWND browse = page->JournalTab().BrowseButton();
        RECT r{};
        ::GetWindowRect(browse, &r);
        // Themed: 20 high and owner-drawn; plain: 22 high and a push button.
        EXPECT_EQ(r.bottom - r.top, theme ? 20 : 22) << theme;
        EXPECT_EQ(::GetWindowLongPtrW(browse, GWL_STYLE) & BS_TYPEMASK, theme ? BS_OWNERDRAW : BS_PUSHBUTTON) << theme;
        if (theme) {
            // Each state shows its own picture: up, held down, disabled.
            auto drawn = [&] {
                // WM_PRINTCLIENT has the button draw itself into the test's device context.
                return EdgePixels([&](HDC dc) { ::SendMessageW(browse, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); });
            };
            const std::vector<uint32_t> up = PicturePixels(IDB_BROWSE_UP), down = PicturePixels(IDB_BROWSE_DOWN),
                                        disabled = PicturePixels(IDB_BROWSE_DISABLED);
            ASSERT_FALSE(up.empty() || down.empty() || disabled.empty());
            // The up picture differs from the other two, so a match shows which state was drawn.
            EXPECT_NE(up, down);
            EXPECT_NE(up, disabled);
            EXPECT_EQ(drawn(), up);
            ::SendMessageW(browse, BM_SETSTATE, TRUE, 0);
            // After BM_SETSTATE with TRUE the button draws its held-down picture.
            EXPECT_EQ(drawn(), down);
            ::SendMessageW(browse, BM_SETSTATE, FALSE, 0);
            ::EnableWindow(browse, FALSE);
            // A disabled window draws the disabled picture.
            EXPECT_EQ(drawn(), disabled);
            ::EnableWindow(browse, TRUE);
        }
        Press(page, IDCANCEL);
    }
}

TEST_F(UndoSettingsTest, AMoveThatFailsHalfWayLeavesEveryRecordUndoableFromTheOldFolder) {
    RecordSingleAndGroup();
    const std::wstring oldFolder = doc->DataFolder();
    const std::vector<journal::CLogAction> before = Actions();
    // The group member's snapshot, read out of the group's file.
    const std::wstring member = MemberSnapshot(before[1].snapshotFile);
    ASSERT_FALSE(member.empty());

    // Every file is in the new folder when the setting naming it cannot be stored; the member's
    // copy is held open, so taking the copies away again fails for it.
    const std::wstring newFolder = folder / L"half";
    const std::wstring memberCopy = newFolder + L"\\" + FileName(member);
    bool waitCursor = false;
    fw::File held;
    // The document's setting store is wrapped; calls for any other folder go through unchanged.
    const auto store = doc->storeDataFolder;
    // Stored, yet the check fails: the setting is put back.
    doc->storeDataFolder = [&](const std::wstring& target, bool chosen) -> DWORD {
        if (!journal::SameFolder(target, newFolder)) return store(target, chosen);
        // Records whether the wait cursor is up while the store runs.
        waitCursor = ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT);
        // By the time the setting is stored, the journal has already been copied into the new
        // folder.
        EXPECT_TRUE(test::FileExists(newFolder + L"\\uv_index"));
        // Holding the member's copy makes its removal from the new folder fail.
        held = HoldOpen(memberCopy);
        // The real store succeeds, yet the wrapper reports a write fault.
        EXPECT_EQ(store(target, chosen), 0u);
        return ERROR_WRITE_FAULT;
    };
    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    fw::Control(page->JournalTab().FolderField()).SetText(newFolder);
    Messages messages;
    Press(page, IDOK);
    EXPECT_TRUE(waitCursor);
    // The wait cursor is gone before the message shows.
    EXPECT_EQ(messages.cursors, std::vector<bool>{false});
    // held became a valid handle, so the copy did exist.
    EXPECT_TRUE(held);
    EXPECT_EQ(SettingsPage(), page);
    ASSERT_EQ(messages.texts.size(), 1u);
    // The one message names the copy that was left behind.
    EXPECT_TRUE(messages.Has(memberCopy));
    // The old folder stays in use and stays in the profile.
    EXPECT_EQ(doc->JournalFile(), oldFolder + L"\\uv_index");
    EXPECT_EQ(doc->Profile().GetString(L"settings", L"data folder"), oldFolder);
    EXPECT_EQ(Actions(), before);
    // The new folder's journal was taken back even though the member's copy could not be.
    EXPECT_FALSE(test::FileExists(newFolder + L"\\uv_index"));
    for (const std::wstring& file : {oldFolder + L"\\uv_index", before[0].snapshotFile, before[1].snapshotFile, member})
        EXPECT_TRUE(test::FileExists(file)) << file;
    // Released before the page is cancelled and the store put back.
    held.reset();
    Press(page, IDCANCEL);
    doc->storeDataFolder = store;

    ExpectAllUndoableAfterRestart(oldFolder);
}

TEST_F(UndoSettingsTest, OldFilesThatCannotBeRemovedAreNamedAndTheNewFolderServes) {
    RecordSingleAndGroup();
    const std::wstring oldFolder = doc->DataFolder();
    const std::wstring single = Actions()[0].snapshotFile;
    const std::wstring newFolder = folder / L"moved";
    // The old snapshot of single is held, so removing it after the move fails.
    fw::File held = HoldOpen(single);
    ASSERT_TRUE(held);

    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    fw::Control(page->JournalTab().FolderField()).SetText(newFolder);
    Messages messages;
    Press(page, IDOK);
    // Released once OK has been handled.
    held.reset();
    // The move still completes and the page closes.
    EXPECT_EQ(SettingsPage(), nullptr);
    ASSERT_EQ(messages.texts.size(), 1u);
    // The message names the file left in the old folder.
    EXPECT_TRUE(messages.Has(single));
    EXPECT_EQ(doc->JournalFile(), newFolder + L"\\uv_index");
    // The old journal file itself is gone.
    EXPECT_FALSE(test::FileExists(oldFolder + L"\\uv_index"));

    ExpectAllUndoableAfterRestart(newFolder);
}

TEST_F(UndoSettingsTest, ASettingThatCanNeitherBeStoredNorPutBackDecidesTheFolderInUse) {
    // Both stores fail: the put-back after writing (the settings name the old folder again), or
    // before writing (they still name the new one). The session uses what the settings name,
    // and both folders keep everything.
    for (const bool putBackWritten : {true, false}) {
        SCOPED_TRACE(putBackWritten ? "put back" : "not put back");
        RecordSingleAndGroup();
        const std::wstring oldFolder = doc->DataFolder();
        const std::vector<journal::CLogAction> before = Actions();
        const std::wstring newFolder = folder / (putBackWritten ? L"put back" : L"not put back");
        const auto store = doc->storeDataFolder;
        // Stores to the new folder are written but reported as failing; the put-back to the old
        // folder is written too only when putBackWritten is set.
        doc->storeDataFolder = [&](const std::wstring& target, bool chosen) -> DWORD {
            if (journal::SameFolder(target, newFolder) || putBackWritten) {
                EXPECT_EQ(store(target, chosen), 0u);
            }
            return ERROR_WRITE_FAULT;
        };
        panes::CSettingsView* page = OpenSettings();
        ASSERT_NE(page, nullptr);
        fw::Control(page->JournalTab().FolderField()).SetText(newFolder);
        Messages messages;
        Press(page, IDOK);
        doc->storeDataFolder = store;
        ASSERT_EQ(messages.texts.size(), 1u);
        // The folder in use follows what the settings finally name.
        const std::wstring inUse = putBackWritten ? oldFolder : newFolder;
        EXPECT_EQ(doc->JournalFile(), inUse + L"\\uv_index");
        EXPECT_NE(messages.texts[0].find(newFolder), std::wstring::npos) << messages.texts[0];
        // The page closes only when the new folder became the one in use.
        EXPECT_EQ(SettingsPage() == nullptr, !putBackWritten);
        if (putBackWritten) {
            EXPECT_EQ(Actions(), before);
            Press(page, IDCANCEL);
        } else {
            // When the new folder stays, the message names the old one as well.
            EXPECT_NE(messages.texts[0].find(oldFolder), std::wstring::npos) << messages.texts[0];
            // The records now point into the new folder and keep each file's name.
            EXPECT_EQ(Actions()[0].snapshotFile, newFolder + L"\\" + FileName(before[0].snapshotFile));
        }
        // Both folders are whole: each journal's files are where it names them.
        for (const std::wstring& dataFolder : {oldFolder, newFolder}) {
            // Loads each folder's journal directly and checks that every file it names exists, the
            // group member included.
            journal::JournalLists stored;
            ASSERT_EQ(journal::LoadJournal(dataFolder + L"\\uv_index", stored, nullptr), 0u) << dataFolder;
            ASSERT_EQ(stored.actions.size(), 2u) << dataFolder;
            for (const journal::CLogAction& a : stored.actions) EXPECT_TRUE(test::FileExists(a.snapshotFile)) << a.snapshotFile;
            EXPECT_TRUE(test::FileExists(MemberSnapshot(stored.actions[1].snapshotFile))) << dataFolder;
        }
        ExpectAllUndoableAfterRestart(inUse);
        // The next round starts from the program's own folder again.
        Close();
        // Clearing the chosen flag makes the next open use the program's own folder.
        fw::Profile(profile.Subkey()).WriteInt(L"settings", L"data folder chosen", 0);
        Open();
    }
}

// A copy that fails after others were made: no links (another volume), and the second write
// finds the disk full.
BOOL WINAPI NoLink(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES) {
    ::SetLastError(ERROR_NOT_SAME_DEVICE);
    // Every hard link fails as if the two paths were on different volumes, so the files must be
    // copied.
    return FALSE;
}
// Counts write calls across the copy; reset before each use.
int g_writes = 0;
// The second write fails with disk full; every other write goes through.
BOOL WINAPI FullAtSecondWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    if (++g_writes == 2) {
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return ::WriteFile(file, data, size, written, overlapped);
}

TEST_F(UndoSettingsTest, ACopyThatFailsMidWayTakesBackItsCopiesAndFolders) {
    RecordSingleAndGroup();
    const std::wstring oldFolder = doc->DataFolder();
    const std::vector<journal::CLogAction> before = Actions();
    const std::wstring newFolder = folder / L"made\\new";
    panes::CSettingsView* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    fw::Control(page->JournalTab().FolderField()).SetText(newFolder);
    Messages messages;
    journal::FileApi failing;
    failing.CreateHardLinkW = NoLink;
    failing.WriteFile = FullAtSecondWrite;
    g_writes = 0;
    {
        // The journal's file calls go through failing only within this block.
        journal::ScopedFileApi seam(failing);
        Press(page, IDOK);
    }
    // At least two writes happened, so the failure came after part of the copy was made.
    EXPECT_GE(g_writes, 2);
    EXPECT_EQ(SettingsPage(), page);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Has(newFolder));
    // The copy made before the failure went, and so did the folders made for it.
    EXPECT_FALSE(test::FolderExists(folder / L"made"));
    // The old journal stays in use with its records unchanged.
    EXPECT_EQ(doc->JournalFile(), oldFolder + L"\\uv_index");
    EXPECT_EQ(Actions(), before);
    Press(page, IDCANCEL);

    ExpectAllUndoableAfterRestart(oldFolder);
}

TEST_F(UndoSettingsTest, SnapshotsAnUndoCannotRemoveAreNamed) {
    RecordSingleAndGroup();
    const std::wstring single = Actions()[0].snapshotFile;
    const std::wstring member = MemberSnapshot(Actions()[1].snapshotFile);
    // Both snapshots are held, so deleting them after the undo fails.
    fw::File heldSingle = HoldOpen(single), heldMember = HoldOpen(member);
    ASSERT_TRUE(heldSingle && heldMember);
    Messages messages;
    Command(ID_JOURNAL_UNDO_ALL);
    heldSingle.reset();
    heldMember.reset();
    // Undone all the same; the files left over are named.
    EXPECT_TRUE(Actions().empty());
    EXPECT_TRUE(HasValue(L"single"));
    EXPECT_TRUE(HasValue(L"grouped"));
    // One message names both leftover files.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Has(single));
    EXPECT_TRUE(messages.Has(member));
}

// The journal as a start finds it: records of 40 and 2 days ago with their files, one of them
// a group whose member has its own snapshot.
class ForgetAtStartTest : public ::testing::Test, protected test::MainWindowHost {
protected:
    // The window is opened inside the test, after the journal has been written.
    void TearDown() override {
        if (frame) Close();
    }
};

TEST_F(ForgetAtStartTest, RecordsOlderThanTheKeptDaysGoWithTheirFiles) {
    test::UseLanguageLibrary();
    const std::wstring backups = folder / L"backups";
    ASSERT_TRUE(::CreateDirectoryW(backups.c_str(), nullptr));
    // Record times are seconds since the epoch, 86400 per day.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    auto record = [&](const std::wstring& file, int daysAgo, uint32_t kind) {
        journal::CLogAction a;
        a.kind = kind;
        a.object = journal::kObjectValue;
        a.valueType = REG_SZ;
        a.valueName = file;
        // Both key paths are set on each record.
        a.keyPath = a.secondKeyPath = L"HKEY_CURRENT_USER\\x";
        a.snapshotFile = backups + L"\\" + file;
        // Each record is dated its number of days before now.
        a.time = now - int64_t{daysAgo} * 86400;
        return a;
    };
    ASSERT_TRUE(test::WriteTextFile(backups + L"\\old", "x"));
    ASSERT_TRUE(test::WriteTextFile(backups + L"\\member", "x"));
    // The group's file holds its member, 40 days old, in the journal's encoding.
    ASSERT_TRUE(test::WriteTextFile(backups + L"\\group", journal::EncodeActions({record(L"member", 40, journal::kKindDelete)})));
    ASSERT_TRUE(test::WriteTextFile(backups + L"\\recent", "x"));
    journal::JournalLists lists;
    // The group is 31 days old, so with 30 days kept it goes together with its member.
    lists.actions = {record(L"old", 40, journal::kKindDelete), record(L"group", 31, journal::kKindGroup),
                     record(L"recent", 2, journal::kKindDelete)};
    ASSERT_EQ(journal::SaveJournal(backups + L"\\uv_index", lists), 0u);
    // With 30 days kept, 40 and 31 are too old and 2 is not.
    fw::Profile(profile.Subkey()).WriteInt(L"settings", L"keep undo days", 30);

    Open();
    ASSERT_EQ(doc->Journal().Actions().size(), 1u);
    EXPECT_EQ(doc->Journal().Actions()[0].valueName, L"recent");
    // The files of the forgotten records go too, the member named inside the group included.
    for (const wchar_t* gone : {L"old", L"group", L"member"}) EXPECT_FALSE(test::FileExists(backups + L"\\" + gone)) << gone;
    EXPECT_TRUE(test::FileExists(backups + L"\\recent"));
    // The undo pane shows the one record left.
    EXPECT_EQ(fw::ListView(frame->Output().Undo().List()).Count(), 1);
}

}  // namespace
